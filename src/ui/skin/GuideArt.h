#pragma once

#include <QPixmap>

// The Guide page's picture, 598 x 309: how to use the program in three
// steps (browse, accept the offer, watch the list), each a card with a
// number, a title, a small sketch and a sentence. The lower right corner is
// left free for the page's link to the full tutorial.
QPixmap GuidePicture(qreal devicePixelRatio);
