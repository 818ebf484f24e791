#pragma once

// The four looks of an image button.
enum class ButtonState { Normal, Hover, Down, Disabled };
