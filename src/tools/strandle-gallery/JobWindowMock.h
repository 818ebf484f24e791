#pragma once

#include "PictureWindow.h"

#include <memory>

// The job window put together from the skin and the controls as the program
// lays it out, offering a sample file.
std::unique_ptr<PictureWindow> JobWindowMock(qreal devicePixelRatio);

// The font of the job window's labels and fields.
QFont JobWindowFont();
