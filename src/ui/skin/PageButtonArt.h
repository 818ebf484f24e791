#pragma once

#include "ui/skin/ButtonPictures.h"
#include "ui/skin/Glyph.h"

#include <QSize>
#include <QString>

// A page button of the main window's blue band: a white icon over a white
// caption; a soft glow under the pointer; pressed (and latched as the
// current page) it becomes a tab in the body's colour that joins the page.
ButtonPictures PageButtonPictures(QSize size, Glyph glyph, const QString& caption, qreal devicePixelRatio);
