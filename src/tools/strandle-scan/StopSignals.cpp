/*
 * Turns SIGINT and SIGTERM into a call of onStop inside the Qt event loop. The handler only writes
 * a byte to a non-blocking pipe, and a socket notifier on the read end drains the pipe and calls
 * onStop. The destructor puts back the handlers that were there before.
 */
#include "StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The write end of the pipe that carries the signals into the event loop.
int signalWriteEnd = -1;

extern "C" void OnStopSignal(int)
{
    // errno is restored because write can change it under the code the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(std::function<void()> onStop)
    : onStop_(std::move(onStop))
{
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalWriteEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        onStop_();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &oldInterrupt_);
    sigaction(SIGTERM, &action, &oldTerminate_);
}

StopSignals::~StopSignals()
{
    if (!notifier_)
        return;
    sigaction(SIGINT, &oldInterrupt_, nullptr);
    sigaction(SIGTERM, &oldTerminate_, nullptr);
    signalWriteEnd = -1;
    notifier_.reset();
    close(pipe_[0]);
    close(pipe_[1]);
}
