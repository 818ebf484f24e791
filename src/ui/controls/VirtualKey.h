#pragma once

#include <cstdint>

class QKeyEvent;

// The key code a host's KeyDown and KeyUp handlers receive: the classic
// virtual-key numbers (65-90 for the letters, 48-57 for the digits, 13 for
// Enter, 37-40 for the arrows, 112-123 for F1-F12, ...); 0 for a key without one.
int16_t VirtualKeyCode(const QKeyEvent& event);

// The character code a host's KeyPress handler receives: the key's character
// when it has one below 256 (including 8 for Backspace, 13 for Enter and 27
// for Escape), otherwise 0, for which no KeyPress is raised.
int16_t KeyAsciiCode(const QKeyEvent& event);
