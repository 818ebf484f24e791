/*
 * Holds the four pixmaps of one image button and hands back the one for a given state. of returns
 * Normal for ButtonState::Normal and for any value outside the named states.
 */
#pragma once

#include "ui/skin/ButtonState.h"

#include <QPixmap>

// One button's pictures, one for each state.
struct ButtonPictures {
    QPixmap Normal;
    QPixmap Hover;
    QPixmap Down;
    QPixmap Disabled;

    const QPixmap& of(ButtonState state) const
    {
        switch (state) {
        case ButtonState::Hover:
            return Hover;
        case ButtonState::Down:
            return Down;
        case ButtonState::Disabled:
            return Disabled;
        case ButtonState::Normal:
            break;
        }
        return Normal;
    }
};
