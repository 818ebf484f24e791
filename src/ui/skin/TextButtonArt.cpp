/*
 * Paints a text button's four pictures. A Look picks the fill, outline and caption colour for each
 * kind and state, and one drawing routine uses it for all eight combinations.
 */
#include "ui/skin/TextButtonArt.h"

#include "ui/skin/SkinCanvas.h"
#include "ui/skin/SkinFont.h"
#include "ui/skin/SkinPalette.h"

#include <QPainter>

namespace {

// fill paints the body, line the one-pixel outline, and text the caption.
struct Look {
    QColor fill;
    QColor line;
    QColor text;
};

Look PrimaryLook(ButtonState state)
{
    switch (state) {
    case ButtonState::Hover:
        return {SkinPalette::AzureLight, SkinPalette::AzureLight, Qt::white};
    case ButtonState::Down:
        return {SkinPalette::AzureDeep, SkinPalette::AzureDeep, Qt::white};
    case ButtonState::Disabled:
        // A Primary button's fill and line are equal in every state, so its outline never shows as
        // a separate colour.
        return {SkinPalette::DisabledFill, SkinPalette::DisabledFill, QColor(255, 255, 255, 235)};
    case ButtonState::Normal:
        break;
    }
    // Normal falls out of the switch to the resting look, as would any state the switch does not
    // name.
    return {SkinPalette::Azure, SkinPalette::Azure, Qt::white};
}

Look SecondaryLook(ButtonState state)
{
    switch (state) {
    case ButtonState::Hover:
        return {SkinPalette::Mist, SkinPalette::Azure, SkinPalette::Ink};
    case ButtonState::Down:
        return {SkinPalette::MistDeep, SkinPalette::Azure, SkinPalette::Ink};
    case ButtonState::Disabled:
        return {QColor(246, 247, 249), SkinPalette::Hairline, SkinPalette::DisabledText};
    case ButtonState::Normal:
        break;
    }
    return {Qt::white, SkinPalette::BorderBlue, SkinPalette::Ink};
}

} // namespace

ButtonPictures TextButtonPictures(QSize size, TextButtonKind kind, const QString& caption, qreal devicePixelRatio)
{
    return PaintButtonPictures(size, devicePixelRatio, [&](QPainter& painter, ButtonState state) {
        const Look look = kind == TextButtonKind::Primary ? PrimaryLook(state) : SecondaryLook(state);
        // The half-pixel inset places the one-pixel outline on whole pixels at ratio 1 instead of
        // straddling two.
        const QRectF body = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(look.line, 1));
        painter.setBrush(look.fill);
        painter.drawRoundedRect(body, 5, 5);
        // The caption drops one pixel when the button is pressed.
        const qreal drop = state == ButtonState::Down ? 1 : 0;
        painter.setPen(look.text);
        painter.setFont(SkinFont(12, kind == TextButtonKind::Primary ? QFont::Bold : QFont::Normal));
        painter.drawText(QRectF(0, drop, size.width(), size.height()), Qt::AlignCenter, caption);
    });
}
