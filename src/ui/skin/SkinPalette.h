#pragma once

#include <QColor>

// The one palette every skin picture draws from. The blues are the program's
// own: the list header's text blue, the About page's text blue, the border
// blue of the list frame and the combo box's border; the rest are tints and
// shades of them, so that every window reads as one family.
namespace SkinPalette {

inline const QColor Azure(0, 144, 212);         // header text, primary actions
inline const QColor AzureLight(24, 160, 224);   // primary action under the pointer
inline const QColor AzureDeep(0, 114, 174);     // pressed primary action, window edge
inline const QColor Cornflower(93, 142, 232);   // About text, far end of the title band
inline const QColor BorderBlue(125, 161, 218);  // frame lines
inline const QColor ComboBorder(127, 157, 185); // combo box border
inline const QColor Mist(227, 235, 245);        // list header, quiet surfaces
inline const QColor MistDeep(205, 221, 241);    // quiet surface pressed
inline const QColor Hairline(214, 226, 243);    // separators on light surfaces
inline const QColor Paper(248, 250, 253);       // window body
inline const QColor White(255, 255, 255);
inline const QColor Ink(38, 56, 84);            // headings and button captions
inline const QColor TextGrey(116, 116, 120);    // combo box text
inline const QColor QuietGrey(128, 128, 128);   // file name text
inline const QColor DisabledGrey(192, 192, 192);
inline const QColor DisabledText(166, 172, 181);
inline const QColor DisabledFill(196, 208, 222);
inline const QColor CloseRed(224, 67, 76);
inline const QColor CloseRedDeep(184, 42, 52);

} // namespace SkinPalette
