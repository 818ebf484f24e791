/*
 * Names each shown state and puts a PictureButton into it, either by sending it mouse events or by
 * setting its properties, so that the button's own handling produces the look.
 */
#include "ButtonStates.h"

#include "ui/controls/PictureButton.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace {

void Send(PictureButton& button, QEvent::Type type, Qt::MouseButton changed, Qt::MouseButtons held)
{
    // Events land at the button's centre, for example (20, 10) for a 40 by 20 button.
    const QPointF inside(button.width() / 2.0, button.height() / 2.0);
    QMouseEvent event(type, inside, button.mapToGlobal(inside), changed, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &event);
}

} // namespace

const char* ShownStateName(ShownState state)
{
    switch (state) {
    case ShownState::Normal:
        return "Normal";
    case ShownState::Hover:
        return "Pointer over";
    case ShownState::Down:
        return "Pressed";
    case ShownState::Disabled:
        return "Disabled";
    case ShownState::Checked:
        return "Latched";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

void DriveInto(PictureButton& button, ShownState state)
{
    switch (state) {
    case ShownState::Normal:
        break;
    case ShownState::Hover:
        Send(button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        break;
    case ShownState::Down:
        // A press with no release, so the button stays down.
        Send(button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        break;
    case ShownState::Disabled:
        button.setEnabled(false);
        break;
    case ShownState::Checked:
        button.setChecked(true);
        break;
    }
}
