/*
 * Paints a frame whose background is BackColor or, when transparent, the window's colour with the
 * part of the window's "Picture" property under the frame. Unless BorderLess is set or BorderNess
 * is 0 or less, a BorderNess-wide border then covers all four edges. Each setter stores its value
 * and repaints.
 */
#include "ui/controls/FrameEX.h"

#include <QPainter>
#include <QPixmap>

FrameEX::FrameEX(QWidget* parent)
    : FrameEX(Settings {}, parent)
{
}

FrameEX::FrameEX(const Settings& settings, QWidget* parent)
    : QWidget(parent)
    , backColor_(settings.BackColor)
    , borderNess_(settings.BorderNess)
    , borderLess_(settings.BorderLess)
    , transParent_(settings.TransParent)
    , borderColor_(settings.BorderColor)
{
    // Every paint covers the whole frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FrameEX::setBackColor(const QColor& New_BackColor)
{
    backColor_ = New_BackColor;
    update();
}

void FrameEX::setBorderNess(int32_t New_BorderNess)
{
    borderNess_ = New_BorderNess;
    update();
}

void FrameEX::setBorderLess(bool New_BorderLess)
{
    borderLess_ = New_BorderLess;
    update();
}

void FrameEX::setTransParent(bool New_TransParent)
{
    transParent_ = New_TransParent;
    update();
}

void FrameEX::setBorderColor(const QColor& New_BorderColor)
{
    borderColor_ = New_BorderColor;
    update();
}

void FrameEX::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (transParent_)
        PaintTransparentBackground(painter);
    else
        painter.fillRect(rect(), backColor_);
    if (borderLess_ || borderNess_ <= 0)
        return;
    // On a 100 by 40 frame with edge 3, the top bar covers rows 0 to 2 and the bottom bar rows 37
    // to 39; corners are painted twice.
    const int edge = borderNess_;
    painter.fillRect(QRect(0, 0, width(), edge), borderColor_);
    painter.fillRect(QRect(0, height() - edge, width(), edge), borderColor_);
    painter.fillRect(QRect(0, 0, edge, height()), borderColor_);
    painter.fillRect(QRect(width() - edge, 0, edge, height()), borderColor_);
}

void FrameEX::PaintTransparentBackground(QPainter& painter)
{
    QWidget* host = window();
    painter.fillRect(rect(), host->palette().color(QPalette::Window));
    const QPixmap picture = host->property("Picture").value<QPixmap>();
    // With no such property, or one that holds no pixmap, only the window colour is shown.
    if (picture.isNull())
        return;
    const QPoint at = host == this ? QPoint(0, 0) : mapTo(host, QPoint(0, 0));
    const qreal ratio = picture.devicePixelRatio();
    // Scaled by the picture's pixel ratio: at ratio 2, a 50 by 30 frame at (10, 20) reads pixels
    // (20, 40) to (120, 100).
    const QRectF source(at.x() * ratio, at.y() * ratio, width() * ratio, height() * ratio);
    painter.drawPixmap(QRectF(rect()), picture, source);
}

void FrameEX::moveEvent(QMoveEvent* event)
{
    // A moved transparent frame must show the picture under its new place,
    // not the one it carried along.
    if (transParent_)
        update();
    QWidget::moveEvent(event);
}
