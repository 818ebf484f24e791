#pragma once

#include "ui/skin/ButtonPictures.h"

#include <QSize>
#include <QString>

// A captioned button of the job window. The primary one (Start) is filled
// with the program's blue; the others are white with a blue outline.
enum class TextButtonKind { Primary, Secondary };

ButtonPictures TextButtonPictures(QSize size, TextButtonKind kind, const QString& caption, qreal devicePixelRatio);
