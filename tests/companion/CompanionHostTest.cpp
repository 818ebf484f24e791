// strandle-companion as the browser runs it: messages on stdin, answers on
// stdout, each message passed to the Strandle that listens on the user's
// socket (here a CompanionServer in the test), and a clear answer when
// there is none, when its socket is another user's or when the input is
// broken. Nothing of a message shows on the error stream.
#include "CompanionTestSupport.h"
#include "support/WaitUntil.h"

#include "companion/CompanionServer.h"
#include "version/Version.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace {

using namespace CompanionTest;

constexpr int RunMs = 30000;

const QString Program = QStringLiteral(STRANDLE_BIN_DIR "/strandle-companion");
const QByteArray PingBody = R"({"type":"ping"})";
const QByteArray Cookie = "session=SECRET-COOKIE";
const QByteArray Referer = "https://page.example/SECRET-REFERER";
const QByteArray MediaBody = R"({"type":"media","url":"https://cdn.example/a.mp4","contentType":"video/mp4","referer":")" + Referer
    + R"(","userAgent":"Agent/SECRET-AGENT","cookie":")" + Cookie + R"("})";

struct HostRun {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    std::vector<QJsonObject> answers;
    QByteArray err;
};

QString MessageOf(const QJsonObject& answer)
{
    return answer.value(QLatin1StringView("message")).toString();
}

class CompanionHost : public RuntimeFolder {
protected:
    // Runs the host on the input, then closes its stdin as a browser does
    // when it lets the host go. The event loop runs meanwhile, so that a
    // server in this process answers.
    HostRun RunHost(const QByteArray& input) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path());
        process.setProcessEnvironment(environment);
        process.start(Program, {QStringLiteral("chrome-extension://abcdefghijklmnopabcdefghijklmnop/")});
        HostRun run;
        if (!process.waitForStarted(RunMs))
            return run;
        process.write(input);
        process.closeWriteChannel();
        run.ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, RunMs);
        if (!run.ended) {
            process.kill();
            process.waitForFinished(RunMs);
            return run;
        }
        run.status = process.exitStatus();
        run.exitCode = process.exitCode();
        run.answers = Answers(process.readAllStandardOutput());
        run.err = process.readAllStandardError();
        return run;
    }
};

TEST(CompanionHostVersion, AnswersBeforeReadingAnyMessage)
{
    QProcess process;
    process.start(Program, {QStringLiteral("--version")});
    // Its input stays open: the answer must not wait for messages.
    ASSERT_TRUE(process.waitForFinished(RunMs));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("strandle-companion ") + Strandle::Version + '\n');
}

TEST_F(CompanionHost, WithoutStrandleItSaysSo)
{
    const HostRun run = RunHost(Frame(PingBody) + Frame(MediaBody));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.answers.size(), 2u);
    EXPECT_EQ(TypeOf(run.answers[0]), QStringLiteral("status"));
    EXPECT_EQ(run.answers[0].value(QLatin1StringView("reachable")), QJsonValue(false));
    EXPECT_EQ(MessageOf(run.answers[0]), QStringLiteral("Strandle is not running"));
    EXPECT_EQ(TypeOf(run.answers[1]), QStringLiteral("refused"));
    EXPECT_EQ(MessageOf(run.answers[1]), QStringLiteral("Strandle is not running"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_F(CompanionHost, PassesMessagesToStrandleAndRelaysItsAnswers)
{
    CompanionServer server;
    QString error;
    ASSERT_TRUE(server.Listen(&error)) << error.toStdString();
    std::vector<BrowserMedia> seen;
    QObject::connect(&server, &CompanionServer::MediaSeen, [&seen](const BrowserMedia& media) { seen.push_back(media); });

    const QByteArray garbage = "{\"type\":\"media\",\"url\":\"" + Cookie + "\"";
    const HostRun run = RunHost(Frame(PingBody) + Frame(MediaBody) + Frame(garbage) + Frame(PingBody));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.answers.size(), 4u);
    EXPECT_EQ(run.answers[0].value(QLatin1StringView("reachable")), QJsonValue(true));
    EXPECT_EQ(MessageOf(run.answers[0]), QStringLiteral("Strandle is running"));
    EXPECT_EQ(TypeOf(run.answers[1]), QStringLiteral("accepted"));
    EXPECT_EQ(TypeOf(run.answers[2]), QStringLiteral("refused"));
    EXPECT_EQ(MessageOf(run.answers[2]), QStringLiteral("the message is not a JSON object"));
    // A broken message costs only its own answer.
    EXPECT_EQ(run.answers[3].value(QLatin1StringView("reachable")), QJsonValue(true));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].URL, QStringLiteral("https://cdn.example/a.mp4"));
    EXPECT_EQ(seen[0].headers.Cookie, QString::fromLatin1(Cookie));
    EXPECT_EQ(seen[0].headers.Referer, QString::fromLatin1(Referer));
    EXPECT_EQ(seen[0].headers.UserAgent, QStringLiteral("Agent/SECRET-AGENT"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_F(CompanionHost, BrokenInputIsRefusedAndEndsTheHost)
{
    struct Case {
        const char* label;
        QByteArray input;
        size_t answers; // the last of them the refusal of the framing, if any
        QString refusal;
    };
    const Case cases[] {
        {"too large", Frame(PingBody) + Header(MessageFrame::MaxLength + 1) + MediaBody, 2,
         QStringLiteral("the message is larger than 256 KiB")},
        {"four gibibytes", Header(0xFFFFFFFFu) + MediaBody, 1, QStringLiteral("the message is larger than 256 KiB")},
        {"empty", Header(0) + Frame(MediaBody), 1, QStringLiteral("the message is empty")},
        {"cut inside a message", Frame(PingBody) + Frame(MediaBody).chopped(10), 1, {}},
        {"cut inside a header", Frame(PingBody) + Header(20).left(2), 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const HostRun run = RunHost(c.input);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(run.answers.size(), c.answers);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(TypeOf(run.answers.back()), QStringLiteral("refused"));
            EXPECT_EQ(MessageOf(run.answers.back()), c.refusal);
        }
        // The error stream names the fault, never what was sent.
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_FALSE(run.err.contains("SECRET")) << run.err.toStdString();
    }
}

// What a server of nobody's saw while the host ran.
struct Heard {
    int connections = -1;
    long bytes = -1;
};

// A listener on the companion's socket path that belongs to nobody: a child
// that became nobody binds it and counts what its clients send, until the
// test closes the stop pipe.
class ForeignListener {
public:
    explicit ForeignListener(const QByteArray& path)
    {
        if (pipe(ready_) != 0 || pipe(stop_) != 0 || pipe(report_) != 0)
            return;
        child_ = fork();
        if (child_ == 0)
            Listen(path);
        close(ready_[1]);
        close(stop_[0]);
        close(report_[1]);
    }

    // True once the child listens.
    bool Ready() const
    {
        char byte = 0;
        return child_ > 0 && read(ready_[0], &byte, 1) == 1;
    }

    Heard Stop()
    {
        close(stop_[1]);
        Heard heard;
        if (read(report_[0], &heard, sizeof heard) != ssize_t(sizeof heard))
            heard = {};
        waitpid(child_, nullptr, 0);
        close(ready_[0]);
        close(report_[0]);
        return heard;
    }

private:
    [[noreturn]] void Listen(const QByteArray& path)
    {
        close(ready_[0]);
        close(stop_[1]);
        close(report_[0]);
        if (!BecomeNobody())
            _exit(1);
        const int server = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (server < 0 || bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || listen(server, 8) != 0 || write(ready_[1], "r", 1) != 1)
            _exit(1);
        Heard heard {0, 0};
        for (;;) {
            pollfd waits[2] = {{server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0 || waits[1].revents != 0)
                break;
            const int client = accept(server, nullptr, nullptr);
            if (client < 0)
                continue;
            ++heard.connections;
            char chunk[4096];
            ssize_t length;
            while ((length = read(client, chunk, sizeof chunk)) > 0)
                heard.bytes += length;
            close(client);
        }
        const bool reported = write(report_[1], &heard, sizeof heard) == ssize_t(sizeof heard);
        _exit(reported ? 0 : 1);
    }

    int ready_[2] = {-1, -1};
    int stop_[2] = {-1, -1};
    int report_[2] = {-1, -1};
    pid_t child_ = -1;
};

TEST_F(CompanionHost, SocketOfAnotherUserIsNotSentTo)
{
    REQUIRE_ROOT();
    ASSERT_EQ(chown(QFile::encodeName(Path()).constData(), Nobody, Nobody), 0) << std::strerror(errno);
    ForeignListener listener(QFile::encodeName(CompanionServer::SocketPath()));
    ASSERT_TRUE(listener.Ready()) << "the child could not listen as nobody";

    const HostRun run = RunHost(Frame(PingBody) + Frame(MediaBody));
    const Heard heard = listener.Stop();
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.answers.size(), 2u);
    EXPECT_EQ(run.answers[0].value(QLatin1StringView("reachable")), QJsonValue(false));
    EXPECT_EQ(MessageOf(run.answers[0]), QStringLiteral("Strandle's socket belongs to another user"));
    EXPECT_EQ(TypeOf(run.answers[1]), QStringLiteral("refused"));
    EXPECT_EQ(MessageOf(run.answers[1]), QStringLiteral("Strandle's socket belongs to another user"));
    // The host did reach the socket, twice, and sent nothing through it.
    EXPECT_EQ(heard.connections, 2);
    EXPECT_EQ(heard.bytes, 0);
}

} // namespace
