/*
 * Sends every skin picture through one image setup, so all share the premultiplied ARGB format,
 * the transparent start and the render hints.
 */
#include "ui/skin/SkinCanvas.h"

#include <QImage>
#include <QPainter>

#include <cmath>

QPixmap PaintPicture(QSize size, qreal devicePixelRatio, const std::function<void(QPainter&)>& paint)
{
    // The device size is rounded, not truncated: a width of 445 at ratio 1.5 is 667.5, which
    // rounds to 668.
    const QSize devicePixels(static_cast<int>(std::lround(size.width() * devicePixelRatio)),
                             static_cast<int>(std::lround(size.height() * devicePixelRatio)));
    QImage image(devicePixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        paint(painter);
    }
    return QPixmap::fromImage(image);
}

ButtonPictures PaintButtonPictures(QSize size, qreal devicePixelRatio,
                                   const std::function<void(QPainter&, ButtonState)>& paint)
{
    const auto one = [&](ButtonState state) {
        return PaintPicture(size, devicePixelRatio, [&](QPainter& painter) { paint(painter, state); });
    };
    // Each state is painted as a separate picture, in the order Normal, Hover, Down, Disabled, to
    // fill ButtonPictures' brace initialiser.
    return {one(ButtonState::Normal), one(ButtonState::Hover), one(ButtonState::Down), one(ButtonState::Disabled)};
}
