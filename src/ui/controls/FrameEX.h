#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <cstdint>

// A container with four coloured edge strips of a chosen thickness, which can
// be hidden, and a background that can look transparent: it then shows the
// part of the host window's background picture that lies under the frame,
// over the host window's background colour.
//
// The host window (the frame's top-level widget) offers its background
// picture as the QPixmap property "Picture", the way it paints it at its top
// left corner; a host without one leaves a transparent frame in the host's
// background colour.
class FrameEX : public QWidget {
    Q_OBJECT

public:
    // The values a host window creates the frame with.
    struct Settings {
        QColor BackColor = QGuiApplication::palette().color(QPalette::Window);
        int32_t BorderNess = 1;
        bool BorderLess = false;
        bool TransParent = false;
        QColor BorderColor {125, 161, 218};
    };

    explicit FrameEX(QWidget* parent = nullptr);
    explicit FrameEX(const Settings& settings, QWidget* parent = nullptr);

    const QColor& BackColor() const { return backColor_; }
    void setBackColor(const QColor& New_BackColor);
    // The width of the left and right strips and the height of the top and bottom ones.
    int32_t BorderNess() const { return borderNess_; }
    void setBorderNess(int32_t New_BorderNess);
    bool BorderLess() const { return borderLess_; }
    void setBorderLess(bool New_BorderLess);
    bool TransParent() const { return transParent_; }
    void setTransParent(bool New_TransParent);
    const QColor& BorderColor() const { return borderColor_; }
    void setBorderColor(const QColor& New_BorderColor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void PaintTransparentBackground(QPainter& painter);

    QColor backColor_;
    int32_t borderNess_ = 1;
    bool borderLess_ = false;
    bool transParent_ = false;
    QColor borderColor_;
};
