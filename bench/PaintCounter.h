#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

// Counts the paints of the widgets it is installed on as an event filter,
// and runs a task once the first paint is over.
class PaintCounter : public QObject {
public:
    int Paints() const { return paints_; }
    void AfterFirstPaint(std::function<void()> task) { afterFirstPaint_ = std::move(task); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && ++paints_ == 1 && afterFirstPaint_)
            QTimer::singleShot(0, this, std::exchange(afterFirstPaint_, nullptr));
        return QObject::eventFilter(watched, event);
    }

private:
    int paints_ = 0;
    std::function<void()> afterFirstPaint_;
};
