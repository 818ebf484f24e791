#include "ui/header/ListHeaderSkin.h"

#include <QPainter>

namespace {

// The boxes reach far below the strip; the strip cuts them at its size.
constexpr int BoxBottom = 200;

} // namespace

QImage MakeListHeaderSkin(const QColor& colourA, const QColor& colourB, const QColor& colourC, int size,
                          const QColor& buttonFace)
{
    if (size < 1)
        return {};
    QImage skin(size, size, QImage::Format_RGB32);
    skin.fill(buttonFace);
    QPainter painter(&skin);
    // Corners are inclusive: the first box covers pixel columns 1 to 3.
    painter.fillRect(QRect(QPoint(1, 1), QPoint(3, BoxBottom)), colourA);
    painter.fillRect(QRect(QPoint(4, 0), QPoint(6, BoxBottom)), colourB);
    painter.fillRect(QRect(QPoint(7, 0), QPoint(9, BoxBottom)), colourC);
    return skin;
}
