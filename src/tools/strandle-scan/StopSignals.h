#pragma once

#include <QSocketNotifier>

#include <signal.h>

#include <functional>
#include <memory>

// Routes SIGINT and SIGTERM to onStop, called on the event loop's thread,
// for as long as it lives; the signals' former handlers come back with its
// end. The handler itself only writes one byte into a pipe that the event
// loop watches. One at a time.
class StopSignals {
public:
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    std::function<void()> onStop_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldInterrupt_ {};
    struct sigaction oldTerminate_ {};
};
