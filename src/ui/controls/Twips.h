#pragma once

// The controls' layout numbers are written in twips, 15 to a pixel at 96 dots
// per inch; widgets are placed in whole pixels, the nearest one.
constexpr int TwipsToPixels(int twips)
{
    return twips >= 0 ? (twips + 7) / 15 : -((-twips + 7) / 15);
}
