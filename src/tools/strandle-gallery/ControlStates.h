#pragma once

#include <QPoint>

class QPainter;

// The flat combo box, the flat text box and the borderless frame in the
// states and settings that change how they look, each row named.
inline constexpr int ControlStatesWidth = 520;
inline constexpr int ControlStatesHeight = 600;

void PaintControlStates(QPainter& painter, QPoint origin, qreal devicePixelRatio);
