/*
 * Draws its picture unscaled at the top-left corner and hands each press and move straight to its
 * owner as signals; mouse tracking makes moves arrive even with no button held.
 */
#include "ui/controls/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

void PictureBox::setPicture(const QPixmap& New_Picture)
{
    picture_ = New_Picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(event);
}
