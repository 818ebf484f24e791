#pragma once

class PictureButton;

// The looks an image button can be seen in, reached through the button's
// own event handling as a user would reach them.
enum class ShownState { Normal, Hover, Down, Disabled, Checked };

inline constexpr ShownState AllShownStates[] {ShownState::Normal, ShownState::Hover, ShownState::Down,
                                              ShownState::Disabled, ShownState::Checked};

const char* ShownStateName(ShownState state);

// Brings an enabled, unlatched button into state: a pointer move onto it
// (hover), a left press (down), Enabled false (disabled), Checked (latched).
void DriveInto(PictureButton& button, ShownState state);
