#pragma once

#include "ui/skin/ButtonPictures.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdint>

// The image button of every window: no caption and no border of its own, it
// shows one of four pictures by its state (normal, pointer over it, pressed,
// disabled) and is always exactly the size of the picture it shows. It can be
// latched (Checked: the pressed picture stays) and locked (Locked: it ignores
// the mouse).
//
// Enabled is the button's own state, not QWidget's: the widget itself stays
// enabled so that a disabled button still takes its disabled picture when the
// pointer enters or presses it. A button made with no settings starts
// disabled, like one whose host stored no Enabled value.
//
// From the keyboard it is reached by Tab, shows a focus frame while it has
// the focus, and Space or Enter clicks it under the same rule as the mouse.
// Assistive technology sees it as a push button named by its accessible
// name (see PictureButtonAccessible).
class PictureButton : public QWidget {
    Q_OBJECT

public:
    // The values a host window creates a button with.
    struct Settings {
        QPixmap PictureNormal;
        QPixmap PictureHover;
        QPixmap PictureDown;
        QPixmap PictureDisabled;
        bool Enabled = false;
        bool Checked = false;
        bool Locked = false;
        QPixmap MouseIcon;
        int32_t MousePointer = 0;
    };

    explicit PictureButton(QWidget* parent = nullptr);
    explicit PictureButton(const Settings& settings, QWidget* parent = nullptr);
    // Shorthand for a skin's picture set, enabled.
    PictureButton(const ButtonPictures& pictures, QWidget* parent);

    const QPixmap& PictureNormal() const { return pictureNormal_; }
    void setPictureNormal(const QPixmap& New_PictureNormal);
    // The picture shown now; setting it shows that picture at once.
    const QPixmap& Picture() const { return picture_; }
    void setPicture(const QPixmap& New_Picture);
    const QPixmap& PictureHover() const { return pictureHover_; }
    void setPictureHover(const QPixmap& New_PictureHover);
    const QPixmap& PictureDown() const { return pictureDown_; }
    void setPictureDown(const QPixmap& New_PictureDown);
    const QPixmap& PictureDisabled() const { return pictureDisabled_; }
    void setPictureDisabled(const QPixmap& New_PictureDisabled);

    bool Enabled() const { return enabled_; }
    void setEnabled(bool New_Enabled);
    bool Checked() const { return checked_; }
    void setChecked(bool New_Checked);
    bool Locked() const { return locked_; }
    void setLocked(bool New_Locked);

    const QPixmap& MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const QPixmap& New_MouseIcon);
    int32_t MousePointer() const { return mousePointer_; }
    void setMousePointer(int32_t New_MousePointer);

    // A click that does not come from the mouse (a key, assistive
    // technology): Click when enabled and not locked, as for the mouse.
    void Activate();

signals:
    void Click();
    void DblClick();
    void MouseMove(int16_t Button, int16_t Shift, float X, float Y);
    void MouseUp(int16_t Button, int16_t Shift, float X, float Y);
    void MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Load(const Settings& settings);
    // Shows picture, or PictureNormal when that one is empty.
    void Show(const QPixmap& picture);
    bool PointerIsOver() const;
    void LeaveWatchTick();
    void ApplyPointer();

    QPixmap pictureNormal_;
    QPixmap picture_;
    QPixmap pictureHover_;
    QPixmap pictureDown_;
    QPixmap pictureDisabled_;
    bool enabled_ = false;
    bool checked_ = false;
    bool locked_ = false;
    QPixmap mouseIcon_;
    int32_t mousePointer_ = 0;

    bool hover_ = false;
    // A left press on the button that has not yet been released: its release
    // is a click.
    bool clickPending_ = false;
    QTimer leaveWatch_;
};
