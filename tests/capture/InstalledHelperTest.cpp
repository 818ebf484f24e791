// The capture helper as an installation leaves it (owner root, a group of
// its own, mode 0750, cap_net_raw+ep), started by hand by an unprivileged
// user with whatever command line that user chooses. A member of the group
// gets captured bytes of the capture asked for and nothing else: never a
// descriptor, no capability left in the running helper; every other command
// line is refused with its reason; a user outside the group cannot run it.
// Installing needs root and setcap, so these skip otherwise.
#include "packet/CaptureChannel.h"
#include "support/Loopback.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using CaptureChannel::Step;
using CaptureChannel::Type;

// The user nobody, who stands for any unprivileged user.
constexpr uid_t Nobody = 65534;
// Bounds for a loaded machine; each wait ends as soon as its condition holds.
constexpr int AnswerMs = 10000;
constexpr int SentinelMs = 10000;
constexpr int ExitMs = 10000;

// How the program ends a capture that runs: by closing its end, or by
// shutting its side down, which the helper answers with End.
enum class Ending { Close, Shutdown };

struct Case {
    const char* label;
    std::vector<std::string> arguments;
    bool member; // the user belongs to the helper's group
    int spawnError;
    int error; // of the Started answer
    Step step;
    int exitCode; // once refused, or once the program has ended the capture
    Ending ending = Ending::Close;
};

// What the unprivileged child saw of one start, sent whole to the test.
struct Outcome {
    char setupFailure[160] = {};
    int spawnError = 0;
    bool answered = false;
    int32_t error = -1;
    Step step = Step::None;
    bool controlMessage = false;
    bool sentinelSeen = false;
    bool endSeen = false;
    int32_t endError = -1;
    int messagesAfterRefusal = 0;
    bool capabilitiesLeft = true;
    bool noNewPrivileges = false;
    bool exited = false;
    int exitCode = -1; // minus the signal when killed
};

QString Tool(const char* name)
{
    const QString sbin = QStandardPaths::findExecutable(QLatin1String(name), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return sbin.isEmpty() ? QStandardPaths::findExecutable(QLatin1String(name)) : sbin;
}

int RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output != nullptr)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitCode();
}

// The helper's pid, or the errno of posix_spawn.
int Spawn(const std::string& helper, const std::vector<std::string>& arguments, int channel, pid_t& pid)
{
    std::vector<std::string> words {helper};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    char* environment[] = {nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel, CaptureChannel::HelperDescriptor);
    const int error = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// The next message on the channel, with room for any control message, which
// is noted: the length, 0 at the end, -1 when none came in time.
ssize_t Receive(int channel, std::vector<uint8_t>& message, int timeoutMs, bool& controlMessage)
{
    pollfd watched {channel, POLLIN, 0};
    if (timeoutMs <= 0 || poll(&watched, 1, timeoutMs) <= 0)
        return -1;
    message.resize(CaptureChannel::MessageCapacity);
    iovec payload {message.data(), message.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(16 * sizeof(int))] = {};
    msghdr header {};
    header.msg_iov = &payload;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t length = recvmsg(channel, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (length >= 0 && (header.msg_controllen != 0 || (header.msg_flags & MSG_CTRUNC) != 0))
        controlMessage = true;
    return length;
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

bool AwaitSentinel(int channel, const std::string& sentinel, bool& controlMessage)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SentinelMs);
    std::vector<uint8_t> message;
    while (MillisecondsLeft(deadline) > 0) {
        const ssize_t length = Receive(channel, message, MillisecondsLeft(deadline), controlMessage);
        if (length <= 0)
            return false;
        const std::span<const uint8_t> bytes(message.data(), size_t(length));
        const std::optional<CaptureChannel::Header> header = CaptureChannel::ReadHeader(bytes);
        if (!header || header->type != Type::Packets)
            continue;
        CaptureChannel::RecordReader records(bytes, header->count);
        while (const std::optional<std::span<const uint8_t>> record = records.Next()) {
            const std::string_view text(reinterpret_cast<const char*>(record->data()), record->size());
            if (text.find(sentinel) != std::string_view::npos)
                return true;
        }
    }
    return false;
}

// Waits for the helper's End among the last packets it forwards.
void AwaitEnd(int channel, Outcome& outcome)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerMs);
    std::vector<uint8_t> message;
    ssize_t length;
    while ((length = Receive(channel, message, MillisecondsLeft(deadline), outcome.controlMessage)) > 0) {
        const std::optional<CaptureChannel::Header> header = CaptureChannel::ReadHeader({message.data(), size_t(length)});
        if (header && header->type == Type::End) {
            outcome.endSeen = true;
            outcome.endError = header->error;
            return;
        }
    }
}

// Messages a refusing helper sends after its answer, until its end closes.
int MessagesUntilEnd(int channel, bool& controlMessage)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerMs);
    std::vector<uint8_t> message;
    int count = 0;
    while (Receive(channel, message, MillisecondsLeft(deadline), controlMessage) > 0)
        ++count;
    return count;
}

// Reads the running helper's capability sets and no_new_privs flag.
void ReadCredentials(pid_t pid, Outcome& outcome)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool capabilitiesLeft = false;
    std::string line;
    while (std::getline(status, line)) {
        for (const char* set : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"}) {
            if (line.starts_with(set) && line.find_first_not_of("0 \t", std::strlen(set)) != std::string::npos)
                capabilitiesLeft = true;
        }
        if (line.starts_with("NoNewPrivs:"))
            outcome.noNewPrivileges = line.find('1') != std::string::npos;
    }
    outcome.capabilitiesLeft = capabilitiesLeft;
}

// Polls for the helper's end; kills one that outlives the bound.
void AwaitExit(pid_t pid, Outcome& outcome)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ExitMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (MillisecondsLeft(deadline) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        usleep(10000);
    }
    outcome.exited = true;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// One start of the helper, as the unprivileged user of the child.
Outcome Start(const std::string& helper, const Case& c)
{
    Outcome outcome;
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        std::snprintf(outcome.setupFailure, sizeof outcome.setupFailure, "socketpair: %s", std::strerror(errno));
        return outcome;
    }
    pid_t pid = -1;
    outcome.spawnError = Spawn(helper, c.arguments, ends[1], pid);
    close(ends[1]);
    if (outcome.spawnError != 0) {
        close(ends[0]);
        return outcome;
    }
    std::vector<uint8_t> message;
    const ssize_t length = Receive(ends[0], message, AnswerMs, outcome.controlMessage);
    const std::optional<CaptureChannel::Header> answer
        = length > 0 ? CaptureChannel::ReadHeader({message.data(), size_t(length)}) : std::nullopt;
    if (answer && answer->type == Type::Started) {
        outcome.answered = true;
        outcome.error = answer->error;
        outcome.step = answer->step;
    }
    if (outcome.answered && outcome.error == 0) {
        ReadCredentials(pid, outcome);
        outcome.sentinelSeen = AwaitSentinel(ends[0], Loopback::SendSentinel(), outcome.controlMessage);
        if (c.ending == Ending::Shutdown && shutdown(ends[0], SHUT_WR) == 0)
            AwaitEnd(ends[0], outcome);
    } else if (outcome.answered) {
        outcome.messagesAfterRefusal = MessagesUntilEnd(ends[0], outcome.controlMessage);
    }
    close(ends[0]);
    AwaitExit(pid, outcome);
    return outcome;
}

// Becomes the user nobody, with the given group as its only supplementary
// group or with none; an empty text on success.
std::string BecomeNobody(const std::vector<gid_t>& groups)
{
    if (setgroups(groups.size(), groups.data()) != 0)
        return std::string("setgroups: ") + std::strerror(errno);
    if (setresgid(Nobody, Nobody, Nobody) != 0)
        return std::string("setresgid: ") + std::strerror(errno);
    if (setresuid(Nobody, Nobody, Nobody) != 0)
        return std::string("setresuid: ") + std::strerror(errno);
    return {};
}

class InstalledHelper : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "installing the helper with its owner, group and capability needs root";
        const QString setcap = Tool("setcap");
        const QString getcap = Tool("getcap");
        if (setcap.isEmpty() || getcap.isEmpty())
            GTEST_SKIP() << "setcap and getcap (libcap2-bin) are needed to grant the helper its capability";
        groupdel_ = Tool("groupdel");
        const QString groupadd = Tool("groupadd");
        if (groupadd.isEmpty() || groupdel_.isEmpty())
            GTEST_SKIP() << "groupadd and groupdel (passwd) are needed for the helper's group";

        // A group of this test's own: the real one is never touched.
        group_ = QStringLiteral("strandle-test-%1").arg(getpid());
        ASSERT_EQ(RunTool(groupadd, {QStringLiteral("--system"), group_}), 0) << group_.toStdString();
        created_ = true;
        const group* entry = getgrnam(group_.toLocal8Bit().constData());
        ASSERT_NE(entry, nullptr);
        gid_ = entry->gr_gid;

        ASSERT_TRUE(folder_.isValid());
        ASSERT_EQ(chmod(folder_.path().toLocal8Bit().constData(), 0755), 0) << "the user nobody must reach the helper";
        const QString helper = folder_.filePath(QStringLiteral("strandle-capture-helper"));
        helper_ = helper.toStdString();
        ASSERT_TRUE(QFile::copy(QStringLiteral(STRANDLE_BIN_DIR "/strandle-capture-helper"), helper))
            << "build strandle-capture-helper first";
        // As an installation does: owner and mode first, the capability last,
        // since a change of owner clears it.
        ASSERT_EQ(chown(helper_.c_str(), 0, gid_), 0) << std::strerror(errno);
        ASSERT_EQ(chmod(helper_.c_str(), 0750), 0) << std::strerror(errno);
        if (RunTool(setcap, {QStringLiteral("cap_net_raw+ep"), helper}) != 0)
            GTEST_SKIP() << "the file system of " << folder_.path().toStdString() << " does not keep file capabilities";
        QString granted;
        ASSERT_EQ(RunTool(getcap, {helper}, &granted), 0);
        ASSERT_TRUE(granted.contains(QLatin1String("cap_net_raw=ep"))) << granted.toStdString();
    }

    void TearDown() override
    {
        if (created_) {
            EXPECT_EQ(RunTool(groupdel_, {group_}), 0) << group_.toStdString();
        }
    }

    // Starts the helper for the case in a child that is the user nobody,
    // and hands back what that child saw.
    Outcome StartAsNobody(const Case& c) const
    {
        Outcome outcome;
        int report[2] = {-1, -1};
        if (pipe2(report, O_CLOEXEC) != 0) {
            std::snprintf(outcome.setupFailure, sizeof outcome.setupFailure, "pipe: %s", std::strerror(errno));
            return outcome;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(report[0]);
            const std::string failure = BecomeNobody(c.member ? std::vector<gid_t> {gid_} : std::vector<gid_t> {});
            Outcome seen;
            if (failure.empty())
                seen = Start(helper_, c);
            else
                std::snprintf(seen.setupFailure, sizeof seen.setupFailure, "%s", failure.c_str());
            const bool written = write(report[1], &seen, sizeof seen) == ssize_t(sizeof seen);
            _exit(written ? 0 : 1);
        }
        close(report[1]);
        if (child < 0) {
            std::snprintf(outcome.setupFailure, sizeof outcome.setupFailure, "fork: %s", std::strerror(errno));
            close(report[0]);
            return outcome;
        }
        ssize_t length;
        do {
            length = read(report[0], &outcome, sizeof outcome);
        } while (length < 0 && errno == EINTR);
        if (length != ssize_t(sizeof outcome))
            std::snprintf(outcome.setupFailure, sizeof outcome.setupFailure, "the child reported nothing");
        close(report[0]);
        waitpid(child, nullptr, 0);
        return outcome;
    }

    // Under /tmp, which every user may traverse, whatever TMPDIR says.
    QTemporaryDir folder_ {QStringLiteral("/tmp/strandle-installed-helper-XXXXXX")};
    QString groupdel_;
    QString group_;
    bool created_ = false;
    gid_t gid_ = 0;
    std::string helper_;
};

TEST_F(InstalledHelper, StartedByHandItCapturesOnlyWhatIsAskedAndHandsOutNoDescriptor)
{
    const Case cases[] {
        {"no arguments", {}, true, 0, EINVAL, Step::Request, 2},
        {"datagrams of lo, closed", {"--datagrams", "lo"}, true, 0, 0, Step::None, 0, Ending::Close},
        {"datagrams of lo, shut down", {"--datagrams", "lo"}, true, 0, 0, Step::None, 0, Ending::Shutdown},
        {"frames of lo, closed", {"--frames", "lo"}, true, 0, 0, Step::None, 0, Ending::Close},
        {"frames of lo, shut down", {"--frames", "lo"}, true, 0, 0, Step::None, 0, Ending::Shutdown},
        {"frames of every interface, closed", {"--frames", "any"}, true, 0, 0, Step::None, 0, Ending::Close},
        {"datagrams of every interface", {"--datagrams", "any"}, true, 0, ENODEV, Step::Bind, 1},
        {"an interface the system does not know", {"--frames", "no-such-if0"}, true, 0, ENODEV, Step::Bind, 1},
        {"a name that tries to be a path", {"--datagrams", "../lo"}, true, 0, ENODEV, Step::Bind, 1},
        {"an empty name", {"--datagrams", ""}, true, 0, EINVAL, Step::Request, 2},
        {"an unknown option", {"--promiscuous", "lo"}, true, 0, EINVAL, Step::Request, 2},
        {"the option after the name", {"lo", "--frames"}, true, 0, EINVAL, Step::Request, 2},
        {"three arguments", {"--frames", "lo", "eth0"}, true, 0, EINVAL, Step::Request, 2},
        {"a name one longer than any interface's", {"--frames", std::string(IF_NAMESIZE, 'l')}, true, 0, ENODEV,
            Step::Bind, 1},
        {"a name of 4 KiB", {"--datagrams", std::string(4096, 'x')}, true, 0, ENODEV, Step::Bind, 1},
        {"a user outside the group", {"--datagrams", "lo"}, false, EACCES, 0, Step::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome outcome = StartAsNobody(c);
        ASSERT_STREQ(outcome.setupFailure, "");
        ASSERT_EQ(outcome.spawnError, c.spawnError) << std::strerror(outcome.spawnError);
        if (c.spawnError != 0)
            continue;
        ASSERT_TRUE(outcome.answered) << "no Started answer came first";
        EXPECT_EQ(outcome.error, c.error) << std::strerror(outcome.error);
        EXPECT_EQ(outcome.step, c.step);
        EXPECT_FALSE(outcome.controlMessage) << "a control message came with the bytes";
        if (c.error == 0) {
            EXPECT_TRUE(outcome.sentinelSeen) << "the loopback sentinel was not forwarded";
            EXPECT_FALSE(outcome.capabilitiesLeft) << "the running helper kept a capability";
            EXPECT_TRUE(outcome.noNewPrivileges);
            if (c.ending == Ending::Shutdown) {
                EXPECT_TRUE(outcome.endSeen) << "no End answered the shutdown";
                EXPECT_EQ(outcome.endError, 0);
            }
        } else {
            EXPECT_EQ(outcome.messagesAfterRefusal, 0);
        }
        EXPECT_TRUE(outcome.exited) << "the helper outlived its channel";
        EXPECT_EQ(outcome.exitCode, c.exitCode);
    }
}

} // namespace
