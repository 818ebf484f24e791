#pragma once

#include "ui/skin/ButtonPictures.h"

#include <QPixmap>

// Every picture the windows are dressed in, painted on demand at the device
// pixel ratio of the screen they are shown on (1 for ordinary screens, 2 for
// high density ones). The pictures' sizes in device-independent pixels are
// the controls' sizes in the windows (see SkinMetrics).
namespace Skin {

enum class Button {
    // The main window's page buttons and window buttons.
    Guide,
    Download,
    About,
    Home,
    Minimise,
    Close,
    // The four commands over the download list.
    ListStart,
    ListStop,
    ListDelete,
    ListLocation,
    // The job window's buttons.
    Browse,
    JobStart,
    JobCancel,
};

inline constexpr Button AllButtons[] {
    Button::Guide,     Button::Download,  Button::About,      Button::Home,         Button::Minimise,
    Button::Close,     Button::ListStart, Button::ListStop,   Button::ListDelete,   Button::ListLocation,
    Button::Browse,    Button::JobStart,  Button::JobCancel,
};

// The name a reviewer knows the button by.
const char* ButtonName(Button button);

ButtonPictures ButtonSet(Button button, qreal devicePixelRatio);
ButtonPictures ComboArrow(qreal devicePixelRatio);
QPixmap MainBackground(qreal devicePixelRatio);
QPixmap JobBackground(qreal devicePixelRatio);
QPixmap Guide(qreal devicePixelRatio);

} // namespace Skin
