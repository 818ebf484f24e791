/*
 * Drives an image button through its four pictures: Load and the setters pick what Show displays,
 * the mouse handlers swap pictures and, with the keys, raise the host's events, and a timer polls
 * the pointer so that leaving is noticed. Show resizes the widget to each picture it shows. hover_
 * records that the pointer has entered, clickPending_ ties a left release to its press, and
 * locked_ makes the mouse handlers return early.
 */
#include "ui/controls/PictureButton.h"

#include "ui/controls/MouseArgs.h"
#include "ui/controls/MousePointer.h"
#include "ui/controls/PictureButtonAccessible.h"
#include "ui/skin/SkinPalette.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The pointer is watched this often while it is over the button, so that
// leaving is noticed even when the window system reports no leave (a press
// held while the pointer goes away, a window opening on top).
constexpr int LeaveWatchInterval = 1;

// Copies the four pictures and turns Enabled on, since a default Settings leaves it off.
PictureButton::Settings EnabledWith(const ButtonPictures& pictures)
{
    PictureButton::Settings settings;
    settings.PictureNormal = pictures.Normal;
    settings.PictureHover = pictures.Hover;
    settings.PictureDown = pictures.Down;
    settings.PictureDisabled = pictures.Disabled;
    settings.Enabled = true;
    return settings;
}

} // namespace

PictureButton::PictureButton(QWidget* parent)
    : PictureButton(Settings {}, parent)
{
}

PictureButton::PictureButton(const Settings& settings, QWidget* parent)
    : QWidget(parent)
{
    InstallPictureButtonAccessible();
    // Tab reaches it, a mouse click does not take the focus from where the
    // user works (the list keeps it when a list command is clicked).
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    // The interval is 1 ms; the watch runs from the entering move until LeaveWatchTick finds the
    // pointer elsewhere.
    leaveWatch_.setInterval(LeaveWatchInterval);
    connect(&leaveWatch_, &QTimer::timeout, this, &PictureButton::LeaveWatchTick);
    Load(settings);
}

PictureButton::PictureButton(const ButtonPictures& pictures, QWidget* parent)
    : PictureButton(EnabledWith(pictures), parent)
{
}

void PictureButton::Load(const Settings& settings)
{
    pictureNormal_ = settings.PictureNormal;
    pictureHover_ = settings.PictureHover;
    pictureDown_ = settings.PictureDown;
    pictureDisabled_ = settings.PictureDisabled;
    enabled_ = settings.Enabled;
    checked_ = settings.Checked;
    locked_ = settings.Locked;
    mouseIcon_ = settings.MouseIcon;
    mousePointer_ = settings.MousePointer;

    // Later calls win, so disabled beats checked, which beats normal; a checked but disabled
    // button shows its disabled picture.
    Show(pictureNormal_);
    if (checked_)
        Show(pictureDown_);
    if (!enabled_)
        Show(pictureDisabled_);
    ApplyPointer();
}

void PictureButton::Show(const QPixmap& picture)
{
    // An empty picture falls back to the normal one; if that is empty too, nothing is drawn and
    // the size stays as it was.
    picture_ = picture.isNull() ? pictureNormal_ : picture;
    if (!picture_.isNull())
        setFixedSize(picture_.deviceIndependentSize().toSize());
    update();
}

void PictureButton::setPictureNormal(const QPixmap& New_PictureNormal)
{
    pictureNormal_ = New_PictureNormal;
    Show(pictureNormal_);
}

void PictureButton::setPicture(const QPixmap& New_Picture)
{
    Show(New_Picture);
}

void PictureButton::setPictureHover(const QPixmap& New_PictureHover)
{
    pictureHover_ = New_PictureHover;
    // Re-shows the current picture, which resizes and repaints, but does not switch to the new
    // hover picture even while the pointer is over the button.
    Show(picture_);
}

void PictureButton::setPictureDown(const QPixmap& New_PictureDown)
{
    pictureDown_ = New_PictureDown;
    Show(picture_);
}

void PictureButton::setPictureDisabled(const QPixmap& New_PictureDisabled)
{
    pictureDisabled_ = New_PictureDisabled;
    Show(picture_);
}

void PictureButton::setEnabled(bool New_Enabled)
{
    enabled_ = New_Enabled;
    if (!enabled_)
        Show(pictureDisabled_);
    else
        // A latched button comes back latched; showing the normal picture
        // here would drop the mark of the current page.
        Show(checked_ ? pictureDown_ : pictureNormal_);
}

void PictureButton::setChecked(bool New_Checked)
{
    checked_ = New_Checked;
    // A disabled button keeps its disabled picture; the latch is stored and shown when
    // setEnabled(true) runs.
    if (enabled_)
        Show(checked_ ? pictureDown_ : pictureNormal_);
}

void PictureButton::setLocked(bool New_Locked)
{
    locked_ = New_Locked;
    ApplyPointer();
}

void PictureButton::setMouseIcon(const QPixmap& New_MouseIcon)
{
    mouseIcon_ = New_MouseIcon;
    ApplyPointer();
}

void PictureButton::setMousePointer(int32_t New_MousePointer)
{
    mousePointer_ = New_MousePointer;
    ApplyPointer();
}

void PictureButton::ApplyPointer()
{
    if (locked_)
        unsetCursor();
    else
        ApplyMousePointer(*this, mousePointer_, mouseIcon_);
}

bool PictureButton::PointerIsOver() const
{
    // Compares against the topmost widget under the pointer, so a child widget or a window on top
    // counts as not over.
    return QApplication::widgetAt(QCursor::pos()) == this;
}

void PictureButton::Activate()
{
    if (enabled_ && !locked_)
        emit Click();
}

// The focus frame: a dotted line in the skin's deep blue over a white one,
// so that it shows on light and on blue pictures alike.
void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!picture_.isNull())
        painter.drawPixmap(0, 0, picture_);
    if (!hasFocus())
        return;
    // Inset one pixel at the top left and two at the bottom right because a 1-pixel pen draws to x
    // + width; on a 20 by 20 button the lines run at 1 and 18.
    const QRect frame = rect().adjusted(1, 1, -2, -2);
    painter.setPen(QPen(SkinPalette::White, 1));
    painter.drawRect(frame);
    painter.setPen(QPen(SkinPalette::AzureDeep, 1, Qt::DotLine));
    painter.drawRect(frame);
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Auto-repeat is accepted but ignored, so holding Space clicks once.
        if (!event->isAutoRepeat())
            Activate();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PictureButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void PictureButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PictureButton::mouseMoveEvent(QMouseEvent* event)
{
    if (locked_)
        return;
    const Qt::MouseButtons buttons = event->buttons();
    // Only moves with no button or with just the left one held take part in hover tracking; with
    // right or middle held, the hover state is left as it is.
    if ((buttons & ~Qt::LeftButton) == Qt::NoButton) {
        const bool over = PointerIsOver();
        // hover_ is cleared while the pointer is outside, so coming back in with no button raises
        // MouseEnter again.
        if (!over)
            hover_ = false;
        if (buttons == Qt::NoButton && !hover_) {
            leaveWatch_.start();
            hover_ = true;
            // A disabled button shows its disabled picture and raises no MouseEnter, yet the watch
            // runs and hover_ is set.
            if (!enabled_) {
                Show(pictureDisabled_);
                return;
            }
            if (!checked_)
                Show(pictureHover_);
            emit MouseEnter();
        } else if (buttons == Qt::LeftButton && over) {
            // Moved while pressed: the next move without a button enters anew.
            hover_ = false;
        }
    }
    // MouseMove follows for right and middle drags too; only a locked button, or a disabled
    // button's entering move, returns before it.
    const QPointF at = event->position();
    emit MouseMove(MouseButtonArg(buttons), ShiftArg(event->modifiers()), static_cast<float>(at.x()),
                   static_cast<float>(at.y()));
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    if (locked_)
        return;
    if (!enabled_) {
        Show(pictureDisabled_);
        return;
    }
    // Only a left press arms a click, and any other press disarms it: left down, right down, left
    // up gives no Click.
    clickPending_ = event->button() == Qt::LeftButton;
    if (!checked_)
        Show(pictureDown_);
    const QPointF at = event->position();
    emit MouseDown(MouseButtonArg(event->button()), ShiftArg(event->modifiers()), static_cast<float>(at.x()),
                   static_cast<float>(at.y()));
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the locked and enabled checks so that the pending press is cleared even
    // when no event is raised; the release must also land inside the button.
    const bool click = clickPending_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        clickPending_ = false;
    if (locked_ || !enabled_)
        return;
    const QPointF at = event->position();
    emit MouseUp(MouseButtonArg(event->button()), ShiftArg(event->modifiers()), static_cast<float>(at.x()),
                 static_cast<float>(at.y()));
    if (click)
        emit Click();
}

void PictureButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click raises DblClick in the place of
    // MouseDown, and its release raises no second Click.
    if (locked_)
        return;
    if (!enabled_) {
        Show(pictureDisabled_);
        return;
    }
    clickPending_ = false;
    if (!checked_)
        Show(pictureDown_);
    // The pressed picture shows for any button, but only the left one raises DblClick.
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void PictureButton::leaveEvent(QEvent*)
{
    // Acts on leave only while the watch is running, so a leave with no entering move before it
    // does nothing.
    if (leaveWatch_.isActive())
        LeaveWatchTick();
}

void PictureButton::LeaveWatchTick()
{
    // Keeps polling while locked or while the pointer is still over; a lock set during hover
    // leaves the timer running until unlock and exit.
    if (locked_ || PointerIsOver())
        return;
    leaveWatch_.stop();
    hover_ = false;
    // MouseLeave pairs with MouseEnter, which is raised only when enabled; a latched button keeps
    // its pressed picture.
    if (enabled_) {
        if (!checked_)
            Show(pictureNormal_);
        emit MouseLeave();
    } else {
        Show(pictureDisabled_);
    }
}
