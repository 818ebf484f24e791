#pragma once

#include "PictureWindow.h"

#include <memory>

// The main window put together from the skin and the controls as the program
// lays it out, on one of its three pages; the download list is sketched with
// two sample rows.
enum class MainPage { Download, About, Guide };

std::unique_ptr<PictureWindow> MainWindowMock(MainPage page, qreal devicePixelRatio);
