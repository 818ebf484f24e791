#pragma once

#include <QSize>

// Sizes, in device-independent pixels, of the skin pictures and of the bands
// of the window backgrounds that the hosts place their controls on.
namespace SkinMetrics {

// Main window: a title strip with the window buttons, then the page buttons
// on the same blue band, then the light body holding the pages.
inline constexpr QSize MainWindow(600, 400);
inline constexpr int MainTitleHeight = 21;
inline constexpr int MainBandBottom = 90;

// Job window: a title strip, a white body with the fields, a footer with the
// two actions.
inline constexpr QSize JobWindow(445, 250);
inline constexpr int JobTitleHeight = 26;
inline constexpr int JobFooterTop = 204;

// The Guide page's picture, laid inside the main window's one-pixel edge.
inline constexpr QSize GuidePicture(598, 309);

inline constexpr QSize PageButtonGuide(78, 69);
inline constexpr QSize PageButton(80, 69);
inline constexpr QSize WindowButton(22, 21);
inline constexpr QSize ListStartButton(51, 56);
inline constexpr QSize ListStopButton(52, 56);
inline constexpr QSize ListDeleteButton(47, 56);
inline constexpr QSize ListLocationButton(51, 56);
inline constexpr QSize BrowseButton(98, 33);
inline constexpr QSize JobStartButton(96, 35);
inline constexpr QSize JobCancelButton(97, 35);
inline constexpr QSize ComboArrow(18, 19);

} // namespace SkinMetrics
