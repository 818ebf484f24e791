#pragma once

#include <QPixmap>

// The job window's face, 445 x 250: a blue title strip, a white body for the
// fields and a light footer for the two actions, with a one-pixel edge.
QPixmap JobBackgroundPicture(qreal devicePixelRatio);
