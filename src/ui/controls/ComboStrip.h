#pragma once

#include <QColor>
#include <QWidget>

// The visible face of a flat combo box: a filled strip with a one-pixel
// border line, laid over the drop-down list control. While the control has
// the keyboard focus the border is drawn wider in the skin's highlight blue.
class ComboStrip : public QWidget {
    Q_OBJECT

public:
    explicit ComboStrip(QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    void setLine(const QColor& line);
    const QColor& Line() const { return line_; }
    void setFocusMark(bool shown);
    bool FocusMark() const { return focusMark_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_ {Qt::white};
    QColor line_;
    bool focusMark_ = false;
};
