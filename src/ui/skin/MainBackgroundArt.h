#pragma once

#include <QPixmap>

// The main window's face, 600 x 400: a blue band holding the title and the
// page buttons, a light body for the pages, a one-pixel edge all round, and
// the program's mark where the About page shows the body.
QPixmap MainBackgroundPicture(qreal devicePixelRatio);
