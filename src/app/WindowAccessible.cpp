/*
 * Installs, once, an accessibility factory that gives top-level frmMain widgets the Window role
 * and frmDownload widgets the Dialog role.
 */
#include "app/WindowAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface* WindowFactory(const QString& className, QObject* object)
{
    auto* window = qobject_cast<QWidget*>(object);
    if (!window || !window->isWindow())
        return nullptr;
    if (className == QLatin1String("frmMain"))
        return new QAccessibleWidget(window, QAccessible::Window);
    if (className == QLatin1String("frmDownload"))
        return new QAccessibleWidget(window, QAccessible::Dialog);
    // Any other class gets nullptr, which leaves it to Qt's default interface.
    return nullptr;
}

} // namespace

void InstallWindowAccessible()
{
    // A function-local static runs the lambda only once, and thread-safely.
    static const bool installed = [] {
        QAccessible::installFactory(&WindowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
