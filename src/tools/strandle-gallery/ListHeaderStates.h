#pragma once

#include <QPoint>

class QPainter;

// The download list (no rows) with its skinned header as the main window sets
// it up, three times: no column under the pointer, the pointer over Status, the left
// button held on Status.
inline constexpr int ListHeaderStatesWidth = 600;

void PaintListHeaderStates(QPainter& painter, QPoint origin);
