#pragma once

#include "ui/skin/ButtonPictures.h"
#include "ui/skin/Glyph.h"

#include <QSize>

// Minimise and close in the main window's title strip: a white glyph on the
// band; under the pointer a light veil (minimise) or the warning red (close).
ButtonPictures WindowButtonPictures(QSize size, Glyph glyph, qreal devicePixelRatio);
