#include "app/WindowPlacement.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// QWidget::setWindowFlag on a shown window destroys and recreates it, which
// hides it and lets the window manager place it anew. The flag is instead
// recorded on the widget and handed to its existing native window.
void ChangeWindowFlag(QWidget* window, Qt::WindowType flag, bool on)
{
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(flag, on);
    if (flags == window->windowFlags())
        return;
    window->overrideWindowFlags(flags);
    if (QWindow* native = window->windowHandle())
        native->setFlags(flags);
}

} // namespace

void ClipToClientArea(QWidget* window)
{
    if (window)
        ChangeWindowFlag(window, Qt::FramelessWindowHint, true);
}

void CenterOnScreen(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    window->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void SetTopMost(QWidget* window, int16_t on)
{
    if (window)
        ChangeWindowFlag(window, Qt::WindowStaysOnTopHint, on != 0);
}
