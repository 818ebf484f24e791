/*
 * Maps each skin button to its window and its top left position in pixels. PlaceOf is used to
 * position the picture buttons in the mocks. Each listed case returns at once.
 */
#include "SkinPlaces.h"

SkinPlace PlaceOf(Skin::Button button)
{
    using Skin::Button;
    using Window = SkinPlace::Window;
    switch (button) {
    case Button::Guide:
        return {Window::Main, {1, 21}};
    case Button::Download:
        return {Window::Main, {79, 21}};
    case Button::About:
        return {Window::Main, {159, 21}};
    case Button::Home:
        return {Window::Main, {239, 21}};
    case Button::Minimise:
        return {Window::Main, {556, 0}};
    case Button::Close:
        return {Window::Main, {578, 0}};
    case Button::ListStart:
        return {Window::Main, {387, 92}};
    case Button::ListStop:
        return {Window::Main, {438, 92}};
    case Button::ListDelete:
        return {Window::Main, {490, 92}};
    case Button::ListLocation:
        return {Window::Main, {537, 92}};
    case Button::Browse:
        return {Window::Job, {319, 103}};
    case Button::JobStart:
        return {Window::Job, {216, 208}};
    case Button::JobCancel:
        return {Window::Job, {336, 208}};
    }
    // Reached only by a button value that the switch does not list. It gives the main window's
    // origin.
    return {Window::Main, {0, 0}};
}
