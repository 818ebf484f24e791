/*
 * Shortens a header text to fit a pixel width by chopping characters off the end and adding an
 * ellipsis, with widths measured by the caller's function.
 */
#include "ui/header/HeaderTextFit.h"

namespace {

const QString Ellipsis = QStringLiteral("...");

} // namespace

QString FitHeaderText(const QString& text, int room, const TextWidth& width)
{
    if (width(text) <= room)
        return text;
    const int ellipsisWidth = width(Ellipsis);
    QString fitted = text;
    // The loop stops at one character, so the check after it decides whether even that character
    // and the ellipsis fit.
    while (fitted.size() > 1 && width(fitted) + ellipsisWidth > room)
        fitted.chop(1);
    if (width(fitted) + ellipsisWidth > room)
        return {};
    return fitted + Ellipsis;
}
