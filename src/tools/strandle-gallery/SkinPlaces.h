#pragma once

#include "ui/skin/Skin.h"

#include <QPoint>

// Where each skin button sits in its window, in pixels: the place the windows
// give it (a fifteenth of their layout in twips).
struct SkinPlace {
    enum class Window { Main, Job };
    Window window;
    QPoint position;
};

SkinPlace PlaceOf(Skin::Button button);
