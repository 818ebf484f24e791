/*
 * Drags the label's window: a system move when the platform grants one, otherwise grab_ holds the
 * offset from press until release.
 */
#include "app/TitleDragHandle.h"

#include <QMouseEvent>
#include <QWindow>

TitleDragHandle::TitleDragHandle(QWidget* parent)
    : QLabel(parent)
{
}

void TitleDragHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QWidget* moved = window();
    if (moved->windowHandle() && moved->windowHandle()->startSystemMove())
        return;
    // The pointer's offset from the window's position, kept fixed by each later move.
    grab_ = event->globalPosition().toPoint() - moved->pos();
}

void TitleDragHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (grab_ && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - *grab_);
}

void TitleDragHandle::mouseReleaseEvent(QMouseEvent*)
{
    grab_.reset();
}
