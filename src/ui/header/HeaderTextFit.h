#pragma once

#include <QString>

#include <functional>

// How wide a text is drawn, in pixels.
using TextWidth = std::function<int(const QString& text)>;

// The text a header column shows in room pixels: the text itself when it
// fits; otherwise the longest start of it that fits together with "...",
// followed by "..."; the empty text when not even one character and "..."
// fit.
QString FitHeaderText(const QString& text, int room, const TextWidth& width);
