// The companion's socket in Strandle: each message answered, media reported
// with its headers, a client that breaks the framing or stays silent let go
// without harm to the others, and no user but Strandle's own let in.
#include "CompanionTestSupport.h"
#include "support/WaitUntil.h"

#include "companion/CompanionServer.h"

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace {

using namespace CompanionTest;

// Ceiling in milliseconds for every wait on the server in this file; in AttemptAsNobody a child
// still running when it is reached is killed and counted as Other.
constexpr int AnswerMs = 10000;

// One media message carrying a referer, a user agent, a cookie and a content type, so a single
// report shows each header reaching the BrowserMedia.
const QByteArray MediaBody =
    R"({"type":"media","url":"https://cdn.example/a.mp4","referer":"https://page.example/","userAgent":"Agent/1",)"
    R"("cookie":"session=SECRET","contentType":"video/mp4"})";
const QByteArray PingBody = R"({"type":"ping"})";

// A framed media message with only a type and a url, for the cases where the headers play no part.
QByteArray MediaFor(const QString& url)
{
    return Frame(QJsonObject {{QStringLiteral("type"), QStringLiteral("media")}, {QStringLiteral("url"), url}});
}

// A client of the server in this process, driven by the event loop.
class Client {
public:
    // Connecting only starts here and may finish as the event loop runs, so tests wait on
    // Connected() or on an answer before relying on the link.
    explicit Client(const QString& path) { socket_.connectToServer(path); }

    void Send(const QByteArray& bytes)
    {
        socket_.write(bytes);
        // flush hands the buffered bytes to the socket at once, so they are on their way before
        // the test next waits.
        socket_.flush();
    }
    // The answers so far; reading keeps what came in.
    std::vector<QJsonObject> Answers()
    {
        // Each call decodes the whole stream from its first byte, so earlier answers come back
        // again and the count only grows; a frame cut across reads counts once it is complete.
        received_ += socket_.readAll();
        return CompanionTest::Answers(received_);
    }
    // While connecting or closing, Closed() and Connected() are both false.
    bool Closed() const { return socket_.state() == QLocalSocket::UnconnectedState; }
    bool Connected() const { return socket_.state() == QLocalSocket::ConnectedState; }

private:
    QLocalSocket socket_;
    QByteArray received_;
};

// RuntimeFolder points XDG_RUNTIME_DIR at a fresh folder before the server is made, so each test's
// socket lives apart from the others'.
class CompanionServerTest : public RuntimeFolder {
protected:
    void SetUp() override
    {
        RuntimeFolder::SetUp();
        server_ = std::make_unique<CompanionServer>();
        QString error;
        // Failing here stops the test and prints the server's own reason.
        ASSERT_TRUE(server_->Listen(&error)) << error.toStdString();
        connect();
    }

    void connect()
    {
        // Every media report is copied into seen_, which the tests read to learn what the server
        // reported and in what order.
        QObject::connect(server_.get(), &CompanionServer::MediaSeen, [this](const BrowserMedia& media) { seen_.push_back(media); });
    }

    // Held by pointer so that one test can release it and let a receiver of its own signal delete
    // it.
    std::unique_ptr<CompanionServer> server_;
    std::vector<BrowserMedia> seen_;
};

TEST_F(CompanionServerTest, AnswersEachMessageInTurnAndReportsMediaWithItsHeaders)
{
    ASSERT_EQ(CompanionServer::SocketPath(), Path() + QStringLiteral("/strandle-companion"));
    Client client(CompanionServer::SocketPath());
    // Three messages in one write, the last cut across two.
    const QByteArray stream = Frame(PingBody) + Frame(MediaBody) + Frame(QByteArray(R"({"type":"media","url":"ftp://x/a.mp4"})"));
    // The whole stream but its last five bytes, then those five: the third frame arrives in two
    // writes, so the server must keep its start between reads.
    client.Send(stream.chopped(5));
    client.Send(stream.right(5));
    std::vector<QJsonObject> answers;
    // One answer per frame; assigning inside the condition keeps the last decode for the checks
    // below.
    WAIT_UNTIL((answers = client.Answers()).size() == 3, AnswerMs);
    EXPECT_EQ(TypeOf(answers[0]), QStringLiteral("status"));
    EXPECT_EQ(answers[0].value(QLatin1StringView("reachable")), QJsonValue(true));
    EXPECT_EQ(answers[0].value(QLatin1StringView("message")).toString(), QStringLiteral("Strandle is running"));
    EXPECT_EQ(TypeOf(answers[1]), QStringLiteral("accepted"));
    // The ftp url gets a refusal and no report, which is why seen_ holds just one entry.
    EXPECT_EQ(TypeOf(answers[2]), QStringLiteral("refused"));
    EXPECT_EQ(answers[2].value(QLatin1StringView("message")).toString(), QStringLiteral("the url is not an http or https address"));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].URL, QStringLiteral("https://cdn.example/a.mp4"));
    // An .mp4 url gives Kind::File here, while the .m3u8 url further on gives Kind::Stream.
    EXPECT_EQ(seen_[0].kind, BrowserMedia::Kind::File);
    EXPECT_EQ(seen_[0].headers.Referer, QStringLiteral("https://page.example/"));
    EXPECT_EQ(seen_[0].headers.UserAgent, QStringLiteral("Agent/1"));
    EXPECT_EQ(seen_[0].headers.Cookie, QStringLiteral("session=SECRET"));
    // A refused message does not end the connection.
    client.Send(MediaFor(QStringLiteral("https://cdn.example/live.m3u8")));
    // The fourth message is reported on the same connection that had a refusal.
    WAIT_UNTIL(seen_.size() == 2, AnswerMs);
    EXPECT_EQ(seen_[1].kind, BrowserMedia::Kind::Stream);
    EXPECT_TRUE(client.Connected());
}

TEST_F(CompanionServerTest, BrokenFramingIsAnsweredAndEndsOnlyThatConnection)
{
    struct Fault {
        const char* label;
        QByteArray bytes;
        QString reason;
    };
    // The oversized header is followed by just 1000 bytes, so the refusal rests on the announced
    // length alone; the empty header is followed by a valid media frame that must never be
    // reported.
    const Fault faults[] {
        {"too large", Header(MessageFrame::MaxLength + 1) + QByteArray(1000, 'x'), QStringLiteral("the message is larger than 256 KiB")},
        {"empty", Header(0) + MediaFor(QStringLiteral("https://cdn.example/after.mp4")), QStringLiteral("the message is empty")},
    };
    Client bystander(CompanionServer::SocketPath());
    // Connected before any offender, so its connection is open the whole time the offenders'
    // connections end.
    WAIT_UNTIL(bystander.Connected(), AnswerMs);
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.label);
        Client offender(CompanionServer::SocketPath());
        offender.Send(fault.bytes);
        // Only after the server has closed the offender are the bytes it sent before closing read.
        WAIT_UNTIL(offender.Closed(), AnswerMs);
        const std::vector<QJsonObject> answers = offender.Answers();
        // Exactly one answer, the refusal, comes before the close.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(TypeOf(answers[0]), QStringLiteral("refused"));
        EXPECT_EQ(answers[0].value(QLatin1StringView("message")).toString(), fault.reason);
    }
    // Nothing behind a broken frame was taken; the other client is served.
    bystander.Send(MediaFor(QStringLiteral("https://cdn.example/bystander.mp4")));
    WAIT_UNTIL(bystander.Answers().size() == 1, AnswerMs);
    // Only the bystander's media was reported: the frame behind the empty header went with its
    // connection.
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].URL, QStringLiteral("https://cdn.example/bystander.mp4"));
}

TEST_F(CompanionServerTest, SilentClientIsLetGoWhileOthersAreServed)
{
    // 300 ms of idle time, so the silent client is let go well within AnswerMs.
    server_->SetIdleTime(std::chrono::milliseconds(300));
    Client silent(CompanionServer::SocketPath());
    // Only the start of a frame, so the server waits on bytes that never come.
    silent.Send(Frame(PingBody).left(6));
    Client busy(CompanionServer::SocketPath());
    busy.Send(Frame(PingBody));
    // The busy client is answered while the silent one still holds its connection.
    WAIT_UNTIL(busy.Answers().size() == 1, AnswerMs);
    WAIT_UNTIL(silent.Closed(), AnswerMs);
    // Let go with no answer at all.
    EXPECT_TRUE(silent.Answers().empty());
}

TEST_F(CompanionServerTest, ServerDeletedByAReceiverStopsReadingSafely)
{
    // Drops the fixture's receiver, leaving the deleting lambda below as the only one.
    QObject::disconnect(server_.get(), nullptr, nullptr, nullptr);
    // Released so the fixture's pointer does not delete the server a second time.
    CompanionServer* server = server_.release();
    int seen = 0;
    QObject::connect(server, &CompanionServer::MediaSeen, [&seen, server](const BrowserMedia&) {
        ++seen;
        delete server;
    });
    Client client(CompanionServer::SocketPath());
    // Two media frames in one write: the server is gone after the first report, and the second
    // must not be reported.
    client.Send(MediaFor(QStringLiteral("https://cdn.example/1.mp4")) + MediaFor(QStringLiteral("https://cdn.example/2.mp4")));
    WAIT_UNTIL(client.Closed(), AnswerMs);
    EXPECT_EQ(seen, 1);
    // Deleting the server also removed its socket file.
    EXPECT_FALSE(QFile::exists(CompanionServer::SocketPath()));
}

TEST_F(CompanionServerTest, SocketFileIsTheOwnersAlone)
{
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(CompanionServer::SocketPath()).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_uid, geteuid());
    // No permission bits for group or others; on failure the mode is printed in octal.
    EXPECT_EQ(status.st_mode & 077, 0u) << std::oct << status.st_mode;
}

TEST_F(CompanionServerTest, RunningCopysSocketIsNotTaken)
{
    CompanionServer second;
    QString error;
    // A second server in the same runtime folder refuses to listen, and its reason names another
    // copy.
    EXPECT_FALSE(second.Listen(&error));
    EXPECT_TRUE(error.contains(QLatin1String("another copy"))) << error.toStdString();
    Client client(CompanionServer::SocketPath());
    client.Send(MediaFor(QStringLiteral("https://cdn.example/first.mp4")));
    // The first server still serves after the second's attempt.
    WAIT_UNTIL(seen_.size() == 1, AnswerMs);
}

// A runtime folder with no server in it, so each test first sets up what lies at the socket path.
class CompanionServerPath : public RuntimeFolder {};

TEST_F(CompanionServerPath, SocketLeftByADeadCopyIsReplaced)
{
    // A socket bound and never unlinked, as a copy that was killed leaves it.
    const QByteArray path = QFile::encodeName(CompanionServer::SocketPath());
    // Binding creates the file; closing without unlinking leaves it there with nothing listening.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zero-filled, so a path shorter than sun_path stays terminated.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    close(fd);
    ASSERT_TRUE(QFile::exists(CompanionServer::SocketPath()));

    CompanionServer server;
    QString error;
    // Listen succeeds over the stale file, and the ping below is answered.
    ASSERT_TRUE(server.Listen(&error)) << error.toStdString();
    Client client(CompanionServer::SocketPath());
    client.Send(Frame(PingBody));
    WAIT_UNTIL(client.Answers().size() == 1, AnswerMs);
}

TEST_F(CompanionServerPath, FileThatIsNoSocketIsLeftAlone)
{
    QFile file(CompanionServer::SocketPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    CompanionServer server;
    QString error;
    // A regular file at the path makes Listen fail, and the check below shows its contents were
    // left as they were.
    EXPECT_FALSE(server.Listen(&error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
}

// What a child that became nobody saw of its attempt; its exit status.
enum class Attempt { Refused = 0, Answered = 1, Connected = 2, CouldNotBecomeNobody = 3, Other = 4 };

// Forks a child that becomes nobody, connects to the path and sends a media
// message, while this process goes on serving: the wait runs the event loop.
Attempt AttemptAsNobody(const QByteArray& path, const QByteArray& frame)
{
    const pid_t child = fork();
    if (child == 0) {
        // Root is given up before the socket is made, so the connect is judged by nobody's rights.
        if (!BecomeNobody())
            _exit(int(Attempt::CouldNotBecomeNobody));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (fd < 0)
            _exit(int(Attempt::Other));
        // EACCES means the file mode kept nobody out; any other error counts as Other.
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            _exit(errno == EACCES ? int(Attempt::Refused) : int(Attempt::Other));
        // MSG_NOSIGNAL keeps a closed peer from ending the child with SIGPIPE.
        send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
        char answer[64];
        // The server closes without a word: end of stream or a reset, never an answer.
        const ssize_t length = recv(fd, answer, sizeof answer, 0);
        // The exit status carries the outcome back to the parent as an Attempt value.
        _exit(length > 0 ? int(Attempt::Answered) : int(Attempt::Connected));
    }
    // fork failed, so no child ran.
    if (child < 0)
        return Attempt::Other;
    int status = 0;
    // qWaitFor runs the event loop while polling with WNOHANG, so the server in this process can
    // accept and handle the child's connection meanwhile.
    const bool ended = QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, AnswerMs);
    if (!ended) {
        // A child still running at the ceiling is killed, then reaped so it does not linger.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return Attempt::Other;
    }
    // A child ended by a signal counts as Other.
    return WIFEXITED(status) ? Attempt(WEXITSTATUS(status)) : Attempt::Other;
}

TEST_F(CompanionServerTest, AnotherUserIsKeptOutByTheFileMode)
{
    // Skipped unless the effective user is root, since the child must change user.
    REQUIRE_ROOT();
    const QByteArray path = QFile::encodeName(CompanionServer::SocketPath());
    // With no bits for others on the file, the connect itself is refused, and nothing is reported.
    EXPECT_EQ(AttemptAsNobody(path, MediaFor(QStringLiteral("https://cdn.example/nobody.mp4"))), Attempt::Refused);
    EXPECT_TRUE(seen_.empty());
}

TEST_F(CompanionServerTest, AnotherUserWhoGetsThroughIsClosedUnheard)
{
    REQUIRE_ROOT();
    // With the file opened to everybody, the kernel's word on the client's
    // user is all that keeps nobody out.
    const QByteArray path = QFile::encodeName(CompanionServer::SocketPath());
    // Opens the file to every user.
    ASSERT_EQ(chmod(path.constData(), 0777), 0) << std::strerror(errno);
    // Connected: nobody got a connection, but the server closed it without an answer.
    EXPECT_EQ(AttemptAsNobody(path, MediaFor(QStringLiteral("https://cdn.example/nobody.mp4"))), Attempt::Connected);
    // The sentinel from this user is the first media seen.
    Client client(CompanionServer::SocketPath());
    client.Send(MediaFor(QStringLiteral("https://cdn.example/owner.mp4")));
    // The child had already exited when this client connected, so nobody's message, had it been
    // taken, would have come before the owner's.
    WAIT_UNTIL(!seen_.empty(), AnswerMs);
    EXPECT_EQ(seen_[0].URL, QStringLiteral("https://cdn.example/owner.mp4"));
}

} // namespace
