#pragma once

#include "ui/skin/ButtonPictures.h"

// The arrow at the right end of a flat combo box: a chevron behind a hairline
// separator; tinted under the pointer, deeper while pressed, grey disabled.
ButtonPictures ComboArrowPictures(qreal devicePixelRatio);
