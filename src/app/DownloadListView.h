#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

// The download list as the main window shows it: a report of whole rows, one
// selected at a time, without a tree's decoration. It tells its host of a
// mouse press on it (any button, on a row or not) and of a click on a row
// (press and release on the same row, any button). The Status column shows
// a running job's progress as a bar beneath its text.
//
// From the keyboard the arrow keys move the selection as in any list; the
// view tells its host when a key chose another row, when the context-menu key
// (or Shift+F10) asks for the row's commands, and when Delete was pressed.
class DownloadListView : public QTreeView {
    Q_OBJECT

public:
    explicit DownloadListView(QWidget* parent = nullptr);

signals:
    void MouseDown(Qt::MouseButton Button);
    void ItemClick(const QModelIndex& Item);
    void KeyMoved();
    void MenuKey();
    void DeleteKey();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPersistentModelIndex pressed_;
};
