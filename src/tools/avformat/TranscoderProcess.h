#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>
#include <sys/types.h>

// Runs the transcoder as a child process from an argument list (never a
// shell), with no standard input and its standard output and error joined on
// one pipe. The child is killed when this process dies, however it dies;
// SIGTERM, SIGINT and SIGHUP sent to this process are passed on to the child,
// which is killed if it has not ended a short while later.
class TranscoderProcess {
public:
    TranscoderProcess();
    ~TranscoderProcess();
    TranscoderProcess(const TranscoderProcess&) = delete;
    TranscoderProcess& operator=(const TranscoderProcess&) = delete;

    // Starts `program`; on failure returns false and describes why in `error`.
    bool start(const std::string& program, const std::vector<std::string>& arguments, std::string& error);

    // Hands the child's output to `consume` as it arrives, until the output
    // ends and the child has ended. Returns the child's exit status, or 128
    // plus the signal number when a signal ended it.
    int run(const std::function<void(std::string_view)>& consume);

private:
    bool readOutput(const std::function<void(std::string_view)>& consume);
    void waitBriefly(int milliseconds);
    void killWhenOverdue();

    pid_t m_child = -1;
    int m_output = -1;
    sigset_t m_openMask{};
    long long m_killDeadline = 0;
    bool m_killed = false;
};
