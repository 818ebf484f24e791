#pragma once

#include <QComboBox>

// The drop-down list under a flat combo box's strip. Its open list drops
// below the strip, never over it, and can be given a width and a height of
// its own: the height is the most the open list takes, so that a short list
// is not padded with empty space.
class ComboList : public QComboBox {
    Q_OBJECT

public:
    explicit ComboList(QWidget* parent = nullptr);

    // 0 leaves the open list as wide as the control.
    int DropWidth() const { return dropWidth_; }
    void setDropWidth(int pixels) { dropWidth_ = pixels; }
    // 0 leaves the open list the height the list control chooses itself.
    int DropHeight() const { return dropHeight_; }
    void setDropHeight(int pixels) { dropHeight_ = pixels; }

    bool IsOpen() const;
    // The open list's window; present once the list has been opened.
    QWidget* Popup() const;

    void showPopup() override;
    // Opens the list as a press on the control itself does: the release of
    // that press, which arrives on the open list, then leaves it open (a
    // plain showPopup() would take that release as a click outside the list
    // and close it again at once).
    void OpenFromPress();

private:
    int dropWidth_ = 0;
    int dropHeight_ = 0;
};
