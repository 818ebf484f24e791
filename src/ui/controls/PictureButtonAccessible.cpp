/*
 * Supplies the accessibility interface for image buttons: a factory registered once builds a
 * PictureButtonAccessible for each PictureButton, which reports the button's own Enabled and
 * Checked and sends the press action through Activate.
 */
#include "ui/controls/PictureButtonAccessible.h"

#include "ui/controls/PictureButton.h"

namespace {

QAccessibleInterface* PictureButtonFactory(const QString& className, QObject* object)
{
    // Any other class name gets nullptr, so other widgets keep the interfaces Qt gives them.
    if (className != QLatin1String("PictureButton"))
        return nullptr;
    auto* button = qobject_cast<PictureButton*>(object);
    return button ? new PictureButtonAccessible(button) : nullptr;
}

} // namespace

PictureButtonAccessible::PictureButtonAccessible(PictureButton* button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

PictureButton* PictureButtonAccessible::button() const
{
    return static_cast<PictureButton*>(widget());
}

// The widget stays enabled for the pointer's sake (see PictureButton); what
// counts for the user is the button's own Enabled.
QAccessible::State PictureButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (!button()->Enabled())
        state.disabled = true;
    if (button()->Checked()) {
        // Checkable is reported only while latched, so an unlatched button reads as a plain push
        // button.
        state.checkable = true;
        state.checked = true;
    }
    return state;
}

QStringList PictureButtonAccessible::actionNames() const
{
    return QStringList {pressAction()} + QAccessibleWidget::actionNames();
}

void PictureButtonAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        button()->Activate();
    else
        QAccessibleWidget::doAction(actionName);
}

void InstallPictureButtonAccessible()
{
    // A function-local static runs its initializer once, even when first calls overlap, so the
    // factory is registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(&PictureButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
