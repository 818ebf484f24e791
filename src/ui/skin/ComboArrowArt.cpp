/*
 * Paints the four state pictures of a flat combo box's arrow button. It passes PaintButtonPictures
 * a lambda that draws one state, given a painter and that state.
 */
#include "ui/skin/ComboArrowArt.h"

#include "ui/skin/Glyph.h"
#include "ui/skin/SkinCanvas.h"
#include "ui/skin/SkinMetrics.h"
#include "ui/skin/SkinPalette.h"

#include <QPainter>

ButtonPictures ComboArrowPictures(qreal devicePixelRatio)
{
    const QSize size = SkinMetrics::ComboArrow;
    return PaintButtonPictures(size, devicePixelRatio, [&](QPainter& painter, ButtonState state) {
        QColor chevron = SkinPalette::ComboBorder;
        switch (state) {
        case ButtonState::Normal:
            break;
        case ButtonState::Hover:
            // The hover and pressed fills start at x 1, leaving column 0 to the separator.
            painter.fillRect(QRectF(1, 0, size.width() - 1, size.height()), SkinPalette::Mist);
            chevron = SkinPalette::Azure;
            break;
        case ButtonState::Down:
            painter.fillRect(QRectF(1, 0, size.width() - 1, size.height()), SkinPalette::MistDeep);
            chevron = SkinPalette::AzureDeep;
            break;
        case ButtonState::Disabled:
            chevron = SkinPalette::DisabledGrey;
            break;
        }
        // The hairline separator sits at x 0 and stops 2 pixels short of the top and bottom.
        painter.fillRect(QRectF(0, 2, 1, size.height() - 4), SkinPalette::Hairline);
        // When pressed, the chevron drops one pixel.
        const qreal drop = state == ButtonState::Down ? 1 : 0;
        // The chevron is drawn in a 16-pixel box starting at x 1, with a 1.75 stroke.
        PaintGlyph(painter, Glyph::Chevron, QRectF(1, 1.5 + drop, 16, 16), chevron, 1.75);
    });
}
