/*
 * Translates a Qt key event into the two numeric codes a host's key handlers expect: a virtual-key
 * number for KeyDown and KeyUp, and a character code for KeyPress. VirtualKeyCode looks only at
 * the event's key, while KeyAsciiCode also reads the event's text.
 */
#include "ui/controls/VirtualKey.h"

#include <QKeyEvent>

int16_t VirtualKeyCode(const QKeyEvent& event)
{
    const int key = event.key();
    // Qt numbers letters and digits by their uppercase ASCII codes, which are also their
    // virtual-key numbers, so they pass through unchanged: Qt::Key_A is 65.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<int16_t>(key);
    // Qt's F1 to F12 codes are consecutive, so they map to 112-123 by offset: F5 gives 112 + 4 =
    // 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<int16_t>(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab but gets the same code as Tab.
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

int16_t KeyAsciiCode(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    // Any other key takes its code from the typed text, which must be one character. A longer or
    // empty text, a character above 255, or 127 gives 0.
    const QString text = event.text();
    if (text.size() != 1 || text.at(0).unicode() > 255 || text.at(0).unicode() == 127)
        return 0;
    return static_cast<int16_t>(text.at(0).unicode());
}
