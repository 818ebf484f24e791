#pragma once

#include <cstdint>

class QWidget;

// Shaping and placing the program's top-level windows.

// Takes the window's caption and frame away, so that its own background
// picture is its whole face; the client area stays where it is.
void ClipToClientArea(QWidget* window);

// Places the window, frame included, in the middle of its screen.
void CenterOnScreen(QWidget* window);

// Keeps the window above other windows (on non-zero) or returns it to the
// normal order (on 0), without moving or resizing it.
void SetTopMost(QWidget* window, int16_t on);
