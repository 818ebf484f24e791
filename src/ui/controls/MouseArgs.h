#pragma once

#include <Qt>

#include <cstdint>

// Mouse and key event arguments as the controls' hosts receive them: Button
// is 1 for the left, 2 for the right and 4 for the middle button (or'ed
// together for the buttons held during a move); Shift is 1 for Shift, 2 for
// Control and 4 for Alt.
int16_t MouseButtonArg(Qt::MouseButtons buttons);
int16_t ShiftArg(Qt::KeyboardModifiers modifiers);
