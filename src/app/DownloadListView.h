#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

// The download list as the main window shows it: a report of whole rows, one
// selected at a time, without a tree's decoration. It tells its host of a
// mouse press on it (any button, on a row or not) and of a click on a row
// (press and release on the same row, any button).
class DownloadListView : public QTreeView {
    Q_OBJECT

public:
    explicit DownloadListView(QWidget* parent = nullptr);

signals:
    void MouseDown(Qt::MouseButton Button);
    void ItemClick(const QModelIndex& Item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPersistentModelIndex pressed_;
};
