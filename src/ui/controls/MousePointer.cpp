/*
 * Sets a widget's cursor from a host's pointer number: 99 picks the custom icon, a number with a
 * standard shape sets that shape, and anything else, 0 included, returns the widget to its
 * inherited cursor.
 */
#include "ui/controls/MousePointer.h"

#include <QCursor>
#include <QWidget>

#include <optional>

namespace {

// Number 4 and any number above 15 have no case here, so they fall to the default pointer just as
// 0 does.
std::optional<Qt::CursorShape> StandardShape(int32_t pointer)
{
    switch (pointer) {
    case 1:
        return Qt::ArrowCursor;
    case 2:
        return Qt::CrossCursor;
    case 3:
        return Qt::IBeamCursor;
    case 5:
    case 15:
        return Qt::SizeAllCursor;
    case 6:
        return Qt::SizeBDiagCursor;
    case 7:
        return Qt::SizeVerCursor;
    case 8:
        return Qt::SizeFDiagCursor;
    case 9:
        return Qt::SizeHorCursor;
    case 10:
        return Qt::UpArrowCursor;
    case 11:
        return Qt::WaitCursor;
    case 12:
        return Qt::ForbiddenCursor;
    case 13:
        return Qt::BusyCursor;
    case 14:
        return Qt::WhatsThisCursor;
    default:
        return std::nullopt;
    }
}

} // namespace

void ApplyMousePointer(QWidget& widget, int32_t pointer, const QPixmap& icon)
{
    if (pointer == CustomMousePointer) {
        // The icon's hot spot is its top-left pixel.
        widget.setCursor(icon.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(icon, 0, 0));
        return;
    }
    if (const auto shape = StandardShape(pointer))
        widget.setCursor(*shape);
    else
        widget.unsetCursor();
}
