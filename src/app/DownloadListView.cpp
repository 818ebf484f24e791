#include "app/DownloadListView.h"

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
