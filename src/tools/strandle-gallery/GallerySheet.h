#pragma once

#include <QImage>
#include <QSize>

// The review sheet of the skin and the controls: the two windows put
// together on each page, the bare window pictures, every button in every
// state, the controls' looks and the palette. Its size in device-independent
// pixels is fixed; the image holds that times the screen's pixel ratio (run
// with QT_SCALE_FACTOR=2 for a sheet at twice the density).
inline constexpr QSize GallerySheetSize(1280, 2350);

QImage RenderGallerySheet();
