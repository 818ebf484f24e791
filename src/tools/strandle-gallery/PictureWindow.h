#pragma once

#include <QPixmap>
#include <QWidget>

// A window whose face is a background picture painted at its top left
// corner, offered to transparent frames as the property "Picture".
class PictureWindow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap Picture READ Picture WRITE setPicture)

public:
    explicit PictureWindow(const QPixmap& picture, QWidget* parent = nullptr);

    const QPixmap& Picture() const { return picture_; }
    void setPicture(const QPixmap& New_Picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};
