#include "app/DownloadListView.h"

#include "app/StatusCellDelegate.h"
#include "download/DownloadList.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

DownloadListView::DownloadListView(QWidget* parent)
    : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegateForColumn(DownloadList::Status, new StatusCellDelegate(this));
}

// The press selects the row under the pointer whatever the button, so that a
// right click acts on the row it was made on.
void DownloadListView::mousePressEvent(QMouseEvent* event)
{
    QPointer<DownloadListView> self(this);
    emit MouseDown(event->button());
    if (!self)
        return;
    pressed_ = indexAt(event->position().toPoint());
    QTreeView::mousePressEvent(event);
}

// Rows may have come and gone while the button was held: only the row still
// under the pointer, and the same one, makes an item click.
void DownloadListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    const QModelIndex released = indexAt(event->position().toPoint());
    const bool sameRow = released.isValid() && pressed_.isValid() && released.row() == pressed_.row();
    pressed_ = QPersistentModelIndex();
    if (sameRow)
        emit ItemClick(released);
}

void DownloadListView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        event->accept();
        emit DeleteKey();
        return;
    }
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        event->accept();
        emit MenuKey();
        return;
    }
    const int before = currentIndex().isValid() ? currentIndex().row() : -1;
    QPointer<DownloadListView> self(this);
    QTreeView::keyPressEvent(event);
    if (self && currentIndex().isValid() && currentIndex().row() != before)
        emit KeyMoved();
}

// A right click has its menu from the row click; only the keyboard's request
// is this event's.
void DownloadListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Keyboard) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    event->accept();
    emit MenuKey();
}
