#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// A timer that should fire every 10 ms on the thread's event loop: records by
// how much each gap between two firings overran that. A window served by the
// same loop stays frozen for as long.
class LatenessProbe : public QObject {
public:
    static constexpr int TickMs = 10;
    // Gaps late by more than this are counted one by one.
    static constexpr double LateMs = 50;

    LatenessProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(TickMs);
        connect(&timer_, &QTimer::timeout, this, &LatenessProbe::Tick);
    }

    void Start()
    {
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void Stop() { timer_.stop(); }

    double LargestMs() const { return largestMs_; }
    // When the largest lateness ended, from Start.
    double LargestAtSeconds() const { return largestAtMs_ / 1000.0; }
    int Ticks() const { return ticks_; }
    int LateTicks() const { return lateTicks_; }

private:
    void Tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        const double lateMs = double(now - last_) / 1e6 - TickMs;
        last_ = now;
        ++ticks_;
        if (lateMs > LateMs)
            ++lateTicks_;
        if (lateMs > largestMs_) {
            largestMs_ = lateMs;
            largestAtMs_ = double(now) / 1e6;
        }
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double largestMs_ = 0;
    double largestAtMs_ = 0;
    int ticks_ = 0;
    int lateTicks_ = 0;
};
