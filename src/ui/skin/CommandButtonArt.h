#pragma once

#include "ui/skin/ButtonPictures.h"
#include "ui/skin/Glyph.h"

#include <QSize>
#include <QString>

// A command button over the download list: a blue icon over a dark caption on
// the window's body; a light tile under the pointer, a deeper one pressed;
// grey when the command is not available.
ButtonPictures CommandButtonPictures(QSize size, Glyph glyph, const QString& caption, qreal devicePixelRatio);
