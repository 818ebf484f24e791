#pragma once

#include "ui/skin/ButtonPictures.h"

#include <QPixmap>
#include <QSize>

#include <functional>

class QPainter;

// Paints a picture of a size in device-independent pixels at a device pixel
// ratio: the painter works in device-independent pixels, the pixmap holds
// size x ratio device pixels, so the same drawing code is sharp at 1x and 2x.
// The picture starts fully transparent.
QPixmap PaintPicture(QSize size, qreal devicePixelRatio, const std::function<void(QPainter&)>& paint);

// The four pictures of a button, painted by one function that takes the state.
ButtonPictures PaintButtonPictures(QSize size, qreal devicePixelRatio,
                                   const std::function<void(QPainter&, ButtonState)>& paint);
