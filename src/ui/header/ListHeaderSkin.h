#pragma once

#include <QColor>
#include <QImage>

// The skin strip the download list's header is painted from: size x size
// pixels in the button-face colour, with three filled boxes in colours A, B
// and C over pixel columns 1-3 (from row 1 down), 4-6 and 7-9 (from row 0
// down). Each pixel column of the strip serves one part of the header,
// stretched across it.
enum class SkinColumn {
    NormalLeft = 0,
    Background = 1,
    NormalRight = 2,
    HotLeft = 3,
    HotFill = 4,
    HotRight = 5,
    PressedLeft = 6,
    PressedFill = 7,
    PressedRight = 8,
};

// An empty image for a size below 1.
QImage MakeListHeaderSkin(const QColor& colourA, const QColor& colourB, const QColor& colourC, int size,
                          const QColor& buttonFace);
