#pragma once

#include <QLabel>
#include <QPoint>

#include <optional>

// A title label that moves its window while the left button is held on it.
// The window system moves the window where it can; elsewhere (the offscreen
// platform, some X window managers) the label follows the pointer itself.
class TitleDragHandle : public QLabel {
    Q_OBJECT

public:
    explicit TitleDragHandle(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Where the pointer grabbed the window, while it moves it by hand.
    std::optional<QPoint> grab_;
};
