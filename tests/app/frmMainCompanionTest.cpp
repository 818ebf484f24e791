// The main window takes the browser companion's media on its socket, through
// the same hand-off as captured URLs. Each test has a runtime folder of its
// own, so the user's socket is never touched.
#include "MainWindowFixture.h"

#include "companion/MessageFrame.h"
#include "support/ScriptedHttpServer.h"
#include "support/StderrCapture.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocalSocket>

namespace {

// Points XDG_RUNTIME_DIR at a per-test temporary folder around each test and puts it back
// afterwards, so the companion socket path used by both tests lies inside that folder.
class frmMainCompanionTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        // qgetenv gives an empty array for both an unset and an empty variable, so this flag is
        // what lets TearDown tell the two cases apart.
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        // Runs before any window exists, so every socket path read during the test resolves under
        // runtime.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // Puts back the exact prior state, including leaving the variable unset when it had been
        // unset.
        if (hadRuntime_)
            qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // EXPECT_TRUE does not stop the test, so a failed Form_Load is reported but the window is
    // still returned to the caller.
    std::unique_ptr<frmMain> Listening()
    {
        frmMain::Environment environment = Environment();
        environment.listenForCompanion = true;
        auto window = std::make_unique<frmMain>(std::move(environment));
        EXPECT_TRUE(window->Form_Load());
        return window;
    }

    QTemporaryDir runtime;

private:
    QByteArray savedRuntime_;
    bool hadRuntime_ = false;
};

TEST_F(frmMainCompanionTest, BrowserMediaIsOfferedWithItsHeadersAndOnceWithItsCapturedCopy)
{
    // The probe gets no answer: the offer window stays while the test looks.
    ScriptedHttpServer server;
    // Stall leaves the probe unanswered, so the offer window is still open when the test checks
    // it.
    server.Route(QStringLiteral("/media/clip.flv"), QByteArray(), ScriptedHttpServer::Then::Stall);
    const QString url = server.Url(QStringLiteral("/media/clip.flv"));
    const auto window = Listening();

    QLocalSocket host;
    host.connectToServer(CompanionServer::SocketPath());
    ASSERT_TRUE(host.waitForConnected(5000)) << host.errorString().toStdString();
    host.write(MessageFrame::Encode({{"type", "media"},
                                     {"url", url},
                                     {"referer", "http://page.example/"},
                                     {"userAgent", "Agent/5"},
                                     {"cookie", "sid=main-window-cookie"}}));
    // The framed message is handled asynchronously, so the test polls until the hand-off has
    // recorded the URL.
    WAIT_UNTIL(window->DetectedUrls().size() == 1, 5000);
    EXPECT_EQ(window->DetectedUrls(), QStringList {url});
    const QList<QPointer<frmDownload>> offers = OfferWindows();
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers.front()->lblURL()->text(), url);
    // The probe's request must carry the cookie and user agent taken from the companion message.
    WAIT_UNTIL(server.Requests().size() == 1, 5000);
    const QByteArray& probe = server.Requests().front();
    EXPECT_TRUE(probe.contains("\r\nCookie: sid=main-window-cookie\r\n")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("\r\nUser-Agent: Agent/5\r\n")) << probe.toStdString();

    // The same fetch seen on the wire is not offered a second time.
    const std::string address = server.Url(QString()).mid(7).toStdString();
    // A captured packet for the same address and path must be treated as a duplicate of the
    // companion's URL.
    emit window->Sniffer1().OnPacket(MediaRequest("/media/clip.flv", address));
    EXPECT_EQ(window->DetectedUrls(), QStringList {url});
    EXPECT_EQ(OfferWindows().size(), 1);
}

TEST_F(frmMainCompanionTest, WithoutItsSocketTheWindowGoesOnAndSaysWhereAndWhyOnStderr)
{
    // A file that is not a socket holds the socket's place.
    QFile occupied(CompanionServer::SocketPath());
    // Creating an ordinary file at the path leaves the server no place to put its socket.
    ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    occupied.close();
    const QString log = runtime.filePath(QStringLiteral("stderr"));
    std::unique_ptr<frmMain> window;
    {
        // Only window construction and loading run while stderr is captured; the log is read after
        // this scope ends.
        const StderrCapture capture(log);
        window = Listening();
    }
    ASSERT_TRUE(window->isVisible()) << "the window loaded";
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    QList<QByteArray> companion;
    for (const QByteArray& line : lines)
        if (line.contains("companion"))
            companion.append(line);
    // Exactly one stderr line may mention the companion.
    ASSERT_EQ(companion.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(companion.front().contains(CompanionServer::SocketPath().toUtf8())) << companion.front().toStdString();
    EXPECT_TRUE(companion.front().contains("not a socket")) << companion.front().toStdString();

    // Capture still feeds the hand-off.
    emit window->Sniffer1().OnPacket(MediaRequest("/media/clip.flv"));
    // MediaRequest without an address yields the URL on 192.0.2.7.
    EXPECT_EQ(window->DetectedUrls(), QStringList {QStringLiteral("http://192.0.2.7/media/clip.flv")});
}

} // namespace
