/*
 * Runs the transcoder in a forked child and follows it to its end. The constructor first blocks
 * the forwarded signals and installs a handler that records them and passes them on through
 * g_child; then start forks and execs, and learns of a failed exec through a close-on-exec pipe.
 * After that, run reads the joined output pipe until it ends and then reaps the child. The
 * forwarded signals are unblocked only inside ppoll, so the handler runs only while this class
 * waits. Once a signal has arrived, killWhenOverdue starts a grace deadline and kills the child
 * with SIGKILL when it passes.
 */
#include "TranscoderProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long the child may take to finish its output after a passed-on
// termination signal before it is killed.
constexpr long long kSignalGraceMilliseconds = 2000;

constexpr int kForwardedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Shared with the signal handler, so both are sig_atomic_t. g_child is zero whenever no child is
// running, which stops the handler from calling kill on a stale or zero pid.
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_terminationSignal = 0;

void passSignalOn(int signalNumber)
{
    g_terminationSignal = signalNumber;
    if (g_child > 0)
        kill(g_child, signalNumber);
}

long long nowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

std::vector<char*> argumentVector(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> vector;
    vector.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        vector.push_back(const_cast<char*>(argument.c_str()));
    vector.push_back(nullptr);
    return vector;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(pid_t parent, char* const* argv, int input, int output, int errorReport,
                            const sigset_t& mask)
{
    // The child is killed when the thread that forked it dies. If the parent had already died
    // before this call took effect, the child has been reparented and getppid no longer matches,
    // so it exits at once.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // An ignored disposition and a blocked mask both survive exec. Without these resets the
    // transcoder would inherit an ignored SIGPIPE and could not receive the forwarded signals.
    signal(SIGPIPE, SIG_DFL);
    for (int signalNumber : kForwardedSignals)
        signal(signalNumber, SIG_DFL);
    // m_openMask is the mask from before the constructor, minus the forwarded signals.
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    execv(argv[0], argv);
    // Only a failed execv reaches this point. The errno is sent through the report pipe so that
    // the parent's read sees exactly sizeof(int) bytes.
    const int failure = errno;
    [[maybe_unused]] const ssize_t written = write(errorReport, &failure, sizeof failure);
    _exit(127);
}

void closeIfOpen(int& descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

} // namespace

TranscoderProcess::TranscoderProcess()
{
    // The forwarded signals stay blocked except while waiting, so that none
    // arrives between looking at the flag and starting to wait.
    sigset_t forwarded;
    sigemptyset(&forwarded);
    for (int signalNumber : kForwardedSignals)
        sigaddset(&forwarded, signalNumber);
    // Saves the previous mask so the child can restore it.
    sigprocmask(SIG_BLOCK, &forwarded, &m_openMask);
    for (int signalNumber : kForwardedSignals)
        sigdelset(&m_openMask, signalNumber);

    struct sigaction action {};
    action.sa_handler = passSignalOn;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kForwardedSignals)
        sigaction(signalNumber, &action, nullptr);
}

TranscoderProcess::~TranscoderProcess()
{
    closeIfOpen(m_output);
}

bool TranscoderProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                              std::string& error)
{
    const std::vector<char*> argv = argumentVector(program, arguments);
    int output[2];
    int errorReport[2];
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(errorReport, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0)
        execChild(parent, argv.data(), input, output[1], errorReport[1], m_openMask);
    // Saved at once, because the close calls below may overwrite errno.
    const int forkFailure = errno;
    close(input);
    close(output[1]);
    // The parent must close its copy of the write end. Otherwise the read below would never see
    // end of file after a successful exec.
    close(errorReport[1]);
    // This is set even when fork failed, so the destructor still closes the read end.
    m_output = output[0];
    if (child < 0) {
        close(errorReport[0]);
        error = std::strerror(forkFailure);
        return false;
    }
    m_child = child;
    g_child = child;

    int execFailure = 0;
    // This blocks until the exec succeeds, which closes the write end and makes the read return 0,
    // or until the child reports an errno.
    const ssize_t reported = read(errorReport[0], &execFailure, sizeof execFailure);
    close(errorReport[0]);
    if (reported == sizeof execFailure) {
        // Reaps the child, which has already called _exit(127).
        waitpid(child, nullptr, 0);
        m_child = -1;
        g_child = 0;
        error = std::strerror(execFailure);
        return false;
    }
    return true;
}

int TranscoderProcess::run(const std::function<void(std::string_view)>& consume)
{
    bool outputOpen = true;
    int status = 0;
    for (;;) {
        killWhenOverdue();
        if (outputOpen) {
            // The child is only polled with waitpid once its output has reached end of file.
            outputOpen = readOutput(consume);
            continue;
        }
        const pid_t ended = waitpid(m_child, &status, WNOHANG);
        if (ended == m_child)
            break;
        // The 10 ms pause opens the signal mask, so a pending forwarded signal is handled and the
        // kill deadline is checked again on each turn.
        waitBriefly(10);
    }
    g_child = 0;
    m_child = -1;
    closeIfOpen(m_output);
    // A child ended by SIGKILL (9) gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Waits for output (or for the kill deadline) and hands on what arrived;
// false once the output has ended.
bool TranscoderProcess::readOutput(const std::function<void(std::string_view)>& consume)
{
    pollfd descriptor{m_output, POLLIN, 0};
    timespec timeout{};
    // After the kill there is no deadline left, so ppoll blocks until output arrives or the pipe
    // is closed.
    const bool deadlinePending = m_killDeadline != 0 && !m_killed;
    if (deadlinePending) {
        const long long remaining = std::max(0LL, m_killDeadline - nowMilliseconds());
        // For example, 1500 ms remaining becomes {1 s, 500000000 ns}.
        timeout = {static_cast<time_t>(remaining / 1000), static_cast<long>(remaining % 1000) * 1000000};
    }
    const int ready = ppoll(&descriptor, 1, deadlinePending ? &timeout : nullptr, &m_openMask);
    // Both a timeout and EINTR return true, so run calls killWhenOverdue again before waiting once
    // more.
    if (ready <= 0)
        return ready == 0 || errno == EINTR;
    char buffer[65536];
    const ssize_t count = read(m_output, buffer, sizeof buffer);
    if (count < 0)
        return errno == EINTR || errno == EAGAIN;
    if (count > 0)
        consume(std::string_view(buffer, static_cast<std::size_t>(count)));
    // A count of 0 is end of file.
    return count > 0;
}

void TranscoderProcess::waitBriefly(int milliseconds)
{
    const timespec pause{0, milliseconds * 1000000L};
    ppoll(nullptr, 0, &pause, &m_openMask);
}

void TranscoderProcess::killWhenOverdue()
{
    // The first call after a signal sets a deadline of now + 2000 ms. A later call made at or
    // after that deadline sends SIGKILL, and does so only once.
    if (g_terminationSignal == 0 || m_killed)
        return;
    if (m_killDeadline == 0)
        m_killDeadline = nowMilliseconds() + kSignalGraceMilliseconds;
    else if (nowMilliseconds() >= m_killDeadline) {
        kill(m_child, SIGKILL);
        m_killed = true;
    }
}
