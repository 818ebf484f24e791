/*
 * Paints the four state pictures of a command button. Hover and press add a bordered rounded tile.
 * Each state draws a 24-pixel glyph centred near the top and a caption below it, tinted by state.
 */
#include "ui/skin/CommandButtonArt.h"

#include "ui/skin/SkinCanvas.h"
#include "ui/skin/SkinFont.h"
#include "ui/skin/SkinPalette.h"

#include <QPainter>

ButtonPictures CommandButtonPictures(QSize size, Glyph glyph, const QString& caption, qreal devicePixelRatio)
{
    return PaintButtonPictures(size, devicePixelRatio, [&](QPainter& painter, ButtonState state) {
        // The tile is inset by 1.5, so its 1-pixel border is centred on half pixels and stays
        // inside the picture.
        const QRectF tile = QRectF(QPointF(0, 0), size).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor icon = SkinPalette::Azure;
        QColor text = SkinPalette::Ink;
        qreal drop = 0;
        switch (state) {
        case ButtonState::Normal:
            break;
        case ButtonState::Hover:
            painter.setPen(QPen(SkinPalette::BorderBlue, 1));
            painter.setBrush(SkinPalette::Mist);
            painter.drawRoundedRect(tile, 6, 6);
            break;
        case ButtonState::Down:
            painter.setPen(QPen(SkinPalette::BorderBlue, 1));
            painter.setBrush(SkinPalette::MistDeep);
            painter.drawRoundedRect(tile, 6, 6);
            // Pressed deepens the icon colour and drops both the icon and the caption one pixel.
            icon = SkinPalette::AzureDeep;
            drop = 1;
            break;
        case ButtonState::Disabled:
            icon = SkinPalette::DisabledGrey;
            text = SkinPalette::DisabledText;
            break;
        }
        // This is integer division: a 75-wide button gives (75 - 24) / 2 = 25, so with an odd
        // width the spare pixel goes to the right.
        const qreal left = (size.width() - 24) / 2;
        PaintGlyph(painter, glyph, QRectF(left, 7 + drop, 24, 24), icon);
        painter.setPen(text);
        painter.setFont(SkinFont(10));
        // The caption sits in a 14-pixel row from y 35, below the icon box, which ends at y 31.
        painter.drawText(QRectF(0, 35 + drop, size.width(), 14), Qt::AlignHCenter | Qt::AlignVCenter, caption);
    });
}
