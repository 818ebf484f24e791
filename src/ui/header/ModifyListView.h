#pragma once

#include <cstdint>

class QTreeView;

// The skin of the download list's column header. Colours are Windows colour
// values, 0x00BBGGRR (16116707 is red 227, green 235, blue 245).
//
// Calling order: SkinListHeader, SetHeaderTextColor, SetHeaderHotTextColor,
// then HookListHeader puts the skinned header on the list; UnhookListHeader
// puts the list's own header back. Column sizes, order and hidden columns
// carry over both ways.

// Builds the skin strip (size x size pixels, boxes in colours A, B and C on
// the list's button-face colour); the header becomes size pixels high.
void SkinListHeader(QTreeView& list, uint32_t ColorA, uint32_t ColorB, uint32_t ColorC, int32_t Size);
// The text colour of columns that are not under the pointer.
void SetHeaderTextColor(QTreeView& list, uint32_t Color);
// The text colour of the column under the pointer.
void SetHeaderHotTextColor(QTreeView& list, uint32_t Color);
// Replaces the list's header by the skinned one, keeping the old one; no
// column is hot. Does nothing when the skinned header is already in place.
void HookListHeader(QTreeView& list);
// Puts the list's own header back. Does nothing when the list is not hooked.
void UnhookListHeader(QTreeView& list);
