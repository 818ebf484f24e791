#pragma once

#include <QPixmap>

#include <cstdint>

class QWidget;

// The pointer shapes a host may choose for a control by number: 0 the
// default pointer, 1 the arrow, 2 the cross, 3 the text beam, 5 and 15 the
// four-way arrow, 6 to 9 the resize arrows, 10 the up arrow, 11 the
// hourglass, 12 "no drop", 13 arrow and hourglass, 14 arrow and question
// mark, and 99 the custom pointer made from icon (the desktop's link pointer
// when icon is empty).
inline constexpr int32_t CustomMousePointer = 99;

void ApplyMousePointer(QWidget& widget, int32_t pointer, const QPixmap& icon);
