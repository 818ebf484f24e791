#pragma once

#include <QString>

#include <cstdint>

class QWidget;

// Gives the window the icon at index of the picture file at path (0 is the
// first; an icon file may hold several). An empty path, or one naming no
// existing file, is replaced, in place, by the program's own executable,
// which holds no icon on this system: the window is then left without an
// icon of its own. Returns 1 when the window received an icon, 0 otherwise.
int32_t SetSmallIconFromFile(QWidget* window, QString& path, int16_t index);
