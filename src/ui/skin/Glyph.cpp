/*
 * Draws the skin's line icons. Each glyph has an outline path and possibly a filled path, both on
 * a 24-unit grid. PaintGlyph scales the grid into the target box, strokes the outline with round
 * caps and joins, then fills the filled part, giving it a thin outline of the same colour. Pen
 * widths are divided by the horizontal scale, so after scaling a stroke comes out at the width the
 * caller asked for.
 */
#include "ui/skin/Glyph.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The side of the square that glyph coordinates are given on.
constexpr qreal Grid = 24.0;

// Starts a subpath at the first point and joins each later point with a straight line; an empty
// list gives an empty path.
QPainterPath Polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

// The outline part of each glyph, in grid units.
QPainterPath Outline(Glyph glyph)
{
    QPainterPath path;
    switch (glyph) {
    case Glyph::Guide:
        // The book's spine runs from (12, 7) to (12, 21); each page curves out from the spine, and
        // the closing line draws the spine itself.
        path.moveTo(12, 7);
        path.cubicTo(10, 5.2, 7, 4.6, 3, 5);
        path.lineTo(3, 19);
        path.cubicTo(7, 18.6, 10, 19.2, 12, 21);
        path.cubicTo(14, 19.2, 17, 18.6, 21, 19);
        path.lineTo(21, 5);
        path.cubicTo(17, 4.6, 14, 5.2, 12, 7);
        path.lineTo(12, 21);
        break;
    case Glyph::Download:
        path.addPath(Polyline({{12, 3}, {12, 15}}));
        path.addPath(Polyline({{7, 10}, {12, 15}, {17, 10}}));
        path.addPath(Polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}}));
        break;
    case Glyph::About:
        // The circle and the i's stem; the i's dot comes from Fill.
        path.addEllipse(QPointF(12, 12), 9, 9);
        path.addPath(Polyline({{12, 12}, {12, 17}}));
        break;
    case Glyph::Home:
        path.addPath(Polyline({{3, 11.5}, {12, 4}, {21, 11.5}}));
        path.addPath(Polyline({{6, 9.5}, {6, 20}, {18, 20}, {18, 9.5}}));
        path.addPath(Polyline({{10, 20}, {10, 14}, {14, 14}, {14, 20}}));
        break;
    case Glyph::Minimise:
        path.addPath(Polyline({{6, 12}, {18, 12}}));
        break;
    case Glyph::Close:
        path.addPath(Polyline({{6.5, 6.5}, {17.5, 17.5}}));
        path.addPath(Polyline({{17.5, 6.5}, {6.5, 17.5}}));
        break;
    case Glyph::Delete:
        path.addPath(Polyline({{4, 7}, {20, 7}}));
        path.addPath(Polyline({{9, 7}, {9, 4}, {15, 4}, {15, 7}}));
        path.addPath(Polyline({{6, 7}, {7, 20}, {17, 20}, {18, 7}}));
        path.addPath(Polyline({{10, 11}, {10, 16}}));
        path.addPath(Polyline({{14, 11}, {14, 16}}));
        break;
    case Glyph::Folder:
        path.moveTo(3, 6);
        path.lineTo(9, 6);
        path.lineTo(11, 8);
        path.lineTo(21, 8);
        path.lineTo(21, 19);
        path.lineTo(3, 19);
        // closeSubpath runs back to (3, 6), so the folder's body is one closed shape; the line at
        // y 11 marks its flap.
        path.closeSubpath();
        path.addPath(Polyline({{3, 11}, {21, 11}}));
        break;
    case Glyph::Chevron:
        path.addPath(Polyline({{7, 10}, {12, 15}, {17, 10}}));
        break;
    case Glyph::Play:
    // Play and Stop have no outline and are drawn from Fill alone.
    case Glyph::Stop:
        break;
    }
    return path;
}

// The filled part of each glyph, in grid units.
QPainterPath Fill(Glyph glyph)
{
    QPainterPath path;
    switch (glyph) {
    case Glyph::About:
        path.addEllipse(QPointF(12, 7.4), 1.3, 1.3);
        break;
    case Glyph::Play:
        path.moveTo(8, 5.5);
        path.lineTo(19, 12);
        path.lineTo(8, 18.5);
        path.closeSubpath();
        break;
    case Glyph::Stop:
        path.addRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
        break;
    // No other glyph has a filled part, so PaintGlyph skips the fill for them.
    default:
        break;
    }
    return path;
}

} // namespace

void PaintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour, qreal stroke)
{
    // save and restore leave the caller's transform, pen and brush as they were.
    painter.save();
    painter.translate(box.topLeft());
    // A 16-pixel box gives a scale of 16 / 24 ≈ 0.667, so a 1.75 stroke becomes a pen of 2.625
    // grid units, which draws 1.75 wide.
    const qreal scale = box.width() / Grid;
    painter.scale(scale, box.height() / Grid);
    QPen pen(colour, stroke / scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Outline(glyph));
    const QPainterPath fill = Fill(glyph);
    if (!fill.isEmpty()) {
        // The filled shapes get a thin outline of their own colour so that
        // their corners come out rounded like the line glyphs' ends.
        pen.setWidthF(1.5 / scale);
        painter.setPen(pen);
        painter.setBrush(colour);
        painter.drawPath(fill);
    }
    painter.restore();
}
