#pragma once

#include <QPixmap>
#include <QWidget>

// A plain picture that reports the mouse to its owner: the arrow of the
// flat combo box.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    const QPixmap& Picture() const { return picture_; }
    void setPicture(const QPixmap& New_Picture);

signals:
    void MouseDown(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPixmap picture_;
};
