/*
 * A widget that paints its pixmap at the top left corner over the palette's Window colour, which
 * shows wherever the picture is transparent or smaller. It is sized to the picture only when
 * constructed; setPicture repaints without resizing.
 */
#include "PictureWindow.h"

#include <QPainter>

PictureWindow::PictureWindow(const QPixmap& picture, QWidget* parent)
    : QWidget(parent)
    , picture_(picture)
{
    resize(picture.deviceIndependentSize().toSize());
}

void PictureWindow::setPicture(const QPixmap& New_Picture)
{
    picture_ = New_Picture;
    update();
}

void PictureWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.drawPixmap(0, 0, picture_);
}
