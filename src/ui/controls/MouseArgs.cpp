/*
 * Turns Qt's button and modifier flags into the bit masks the controls' events carry and ignores
 * any other flag; left plus middle held, for example, gives 1 | 4 = 5.
 */
#include "ui/controls/MouseArgs.h"

int16_t MouseButtonArg(Qt::MouseButtons buttons)
{
    int16_t value = 0;
    if (buttons & Qt::LeftButton)
        value |= 1;
    if (buttons & Qt::RightButton)
        value |= 2;
    if (buttons & Qt::MiddleButton)
        value |= 4;
    return value;
}

int16_t ShiftArg(Qt::KeyboardModifiers modifiers)
{
    int16_t value = 0;
    if (modifiers & Qt::ShiftModifier)
        value |= 1;
    if (modifiers & Qt::ControlModifier)
        value |= 2;
    if (modifiers & Qt::AltModifier)
        value |= 4;
    return value;
}
