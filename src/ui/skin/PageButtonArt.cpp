/*
 * Paints a page button's four state pictures through PaintButtonPictures. One lambda picks the
 * backdrop and ink for each state, then draws the glyph and the caption at the same places for
 * every state.
 */
#include "ui/skin/PageButtonArt.h"

#include "ui/skin/SkinCanvas.h"
#include "ui/skin/SkinFont.h"
#include "ui/skin/SkinPalette.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Outlines rect with quadratic rounded top corners of the given radius and square bottom corners.
// The flat bottom closes straight along rect's lower edge.
QPainterPath Tab(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.moveTo(rect.left(), rect.bottom());
    path.lineTo(rect.left(), rect.top() + radius);
    path.quadTo(rect.left(), rect.top(), rect.left() + radius, rect.top());
    path.lineTo(rect.right() - radius, rect.top());
    path.quadTo(rect.right(), rect.top(), rect.right(), rect.top() + radius);
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

ButtonPictures PageButtonPictures(QSize size, Glyph glyph, const QString& caption, qreal devicePixelRatio)
{
    return PaintButtonPictures(size, devicePixelRatio, [&](QPainter& painter, ButtonState state) {
        const QRectF whole(QPointF(0, 0), size);
        QColor ink(255, 255, 255, 240);
        switch (state) {
        case ButtonState::Normal:
            break;
        case ButtonState::Hover:
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 44));
            painter.drawRoundedRect(whole.adjusted(3, 4, -3, -1), 6, 6);
            break;
        case ButtonState::Down:
            painter.setPen(Qt::NoPen);
            painter.setBrush(SkinPalette::Paper);
            // The tab has no bottom inset, so it runs to the picture's lower edge. Its Paper fill
            // matches the body, so the pressed button reads as joined to the page under the band.
            painter.drawPath(Tab(whole.adjusted(2, 4, -2, 0), 7));
            ink = SkinPalette::Azure;
            break;
        case ButtonState::Disabled:
            ink = QColor(255, 255, 255, 110);
            break;
        }
        // Centres the 24-pixel glyph with integer division: left is 28 at a width of 80 and 27 at
        // 78.
        const qreal left = (size.width() - 24) / 2;
        PaintGlyph(painter, glyph, QRectF(left, 13, 24, 24), ink);
        // When pressed, the caption switches to Ink on the light tab while the glyph takes Azure.
        // In every other state both use the state's white ink.
        painter.setPen(state == ButtonState::Down ? SkinPalette::Ink : ink);
        painter.setFont(SkinFont(11, state == ButtonState::Down ? QFont::DemiBold : QFont::Normal));
        painter.drawText(QRectF(0, 42, size.width(), 16), Qt::AlignHCenter | Qt::AlignVCenter, caption);
    });
}
