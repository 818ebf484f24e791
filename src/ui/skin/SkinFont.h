#pragma once

#include <QFont>

// The face of every caption drawn into a skin picture, at a size in pixels so
// that a picture looks the same whatever the screen's dots per inch.
QFont SkinFont(int pixelSize, QFont::Weight weight = QFont::Normal);
