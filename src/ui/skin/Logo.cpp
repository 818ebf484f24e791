/*
 * Draws the program's mark inside a box given by the caller.
 */
#include "ui/skin/Logo.h"

#include "ui/skin/SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// Scales the mark to a 24-unit grid taken from the box's width alone. The painter is saved and
// restored, so the caller's pen, brush and transform are left as they were.
void PaintLogo(QPainter& painter, const QRectF& box)
{
    painter.save();
    const qreal unit = box.width() / 24.0;
    QLinearGradient tile(box.topLeft(), box.bottomRight());
    tile.setColorAt(0, SkinPalette::Azure);
    tile.setColorAt(1, SkinPalette::Cornflower);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(box, 5.5 * unit, 5.5 * unit);

    // A thin white rim keeps the tile apart from a blue band behind it.
    painter.setPen(QPen(QColor(255, 255, 255, 110), qMax(1.0, 0.75 * unit)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5.5 * unit, 5.5 * unit);

    // After translate and scale, the triangle and bar coordinates are grid units. A 16-pixel box
    // gives a unit of 16/24, so the 2.0 pen comes out at about 1.33 pixels.
    painter.translate(box.topLeft());
    painter.scale(unit, unit);
    QPainterPath triangle;
    triangle.moveTo(6.5, 5.5);
    triangle.lineTo(17.5, 5.5);
    triangle.lineTo(12, 14.5);
    triangle.closeSubpath();
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(triangle);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(6.5, 18.5), QPointF(17.5, 18.5));
    painter.restore();
}
