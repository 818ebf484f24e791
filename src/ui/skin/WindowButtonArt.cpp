/*
 * Paints the minimise and close pictures. A veil for each state fills the whole button first, then
 * the glyph is drawn in a centred 16-pixel box.
 */
#include "ui/skin/WindowButtonArt.h"

#include "ui/skin/SkinCanvas.h"
#include "ui/skin/SkinPalette.h"

#include <QPainter>

namespace {

// Only hover and pressed get a veil: solid reds for close, translucent white for minimise. Normal
// and Disabled stay transparent.
QColor Veil(Glyph glyph, ButtonState state)
{
    const bool close = glyph == Glyph::Close;
    switch (state) {
    case ButtonState::Hover:
        return close ? SkinPalette::CloseRed : QColor(255, 255, 255, 56);
    case ButtonState::Down:
        return close ? SkinPalette::CloseRedDeep : QColor(255, 255, 255, 96);
    case ButtonState::Normal:
    case ButtonState::Disabled:
        break;
    }
    return Qt::transparent;
}

} // namespace

ButtonPictures WindowButtonPictures(QSize size, Glyph glyph, qreal devicePixelRatio)
{
    return PaintButtonPictures(size, devicePixelRatio, [&](QPainter& painter, ButtonState state) {
        painter.fillRect(QRectF(QPointF(0, 0), size), Veil(glyph, state));
        const QColor ink = state == ButtonState::Disabled ? QColor(255, 255, 255, 110) : QColor(Qt::white);
        const qreal side = 16;
        // side is a qreal, so at 22 x 21 the box starts at (3, 2.5) rather than being truncated.
        const QRectF box((size.width() - side) / 2, (size.height() - side) / 2, side, side);
        PaintGlyph(painter, glyph, box, ink, 1.5);
    });
}
