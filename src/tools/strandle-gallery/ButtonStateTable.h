#pragma once

#include <QPoint>

class QPainter;

// Every skin button in every state, each on the piece of its window's
// background it sits on, one row per button; the combo box arrow last.
inline constexpr int ButtonStateTableWidth = 700;
inline constexpr int ButtonStateTableHeight = 890;

void PaintButtonStateTable(QPainter& painter, QPoint origin, qreal devicePixelRatio);
