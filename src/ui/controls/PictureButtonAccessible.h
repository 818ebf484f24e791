#pragma once

#include <QAccessibleWidget>

class PictureButton;

// What assistive technology sees of an image button: a push button, named by
// the widget's accessible name (the host gives each button the action it
// performs), unavailable while the button's own Enabled is false, checked
// while it is latched, and pressed through the button's own click rule.
class PictureButtonAccessible : public QAccessibleWidget {
public:
    explicit PictureButtonAccessible(PictureButton* button);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    PictureButton* button() const;
};

// Makes every image button answer with PictureButtonAccessible; once is
// enough, later calls do nothing.
void InstallPictureButtonAccessible();
