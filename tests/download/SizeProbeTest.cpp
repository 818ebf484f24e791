#include "download/SizeProbe.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An internet radio station on 127.0.0.1: a 200 answer without a length
// whose body never ends, sent as fast as the listener takes it, until the
// listener hangs up.
class EndlessStream : public QObject {
public:
    EndlessStream()
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                Play(socket);
        });
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(server_.serverPort()); }
    int HangUps() const { return hangUps_; }

private:
    void Play(QTcpSocket* socket)
    {
        static const QByteArray sound(64 * 1024, 's');
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++hangUps_;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            if (socket->property("playing").toBool())
                return;
            socket->setProperty("playing", true);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + sound);
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() < sound.size())
                socket->write(sound);
        });
    }

    QTcpServer server_;
    int hangUps_ = 0;
};

// The probe in a scratch current folder, so that a body written there would
// be seen.
class SizeProbeTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = QDir::currentPath();
        QDir::setCurrent(scratch.path());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    bool ScratchIsEmpty() const { return QDir(scratch.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot); }

    QTemporaryDir scratch;
    QString previous;
    ScriptedHttpServer server;
};

TEST_F(SizeProbeTest, AnswersWithTheAnnouncedSizeOnceAndStopsTheTransfer)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start()) << nginx.error().toStdString();
    nginx.AddFile("clip.flv", 5000000);
    SizeProbe probe;
    QSignalSpy answered(&probe, &SizeProbe::Answered);
    QSignalSpy failed(&probe, &SizeProbe::Failed);
    QSignalSpy probeEnds(&probe.Downloader1(), &Downloader::DownloadComplete);
    probe.Begin(nginx.Url("/clip.flv"));
    WAIT_UNTIL(answered.size() == 1, 5000);
    EXPECT_EQ(answered[0][0].toLongLong(), 5000000);
    // The whole file, fetched from the same server by a transfer started
    // after the answer: once it is in, the probe's own transfer, which had
    // a head start, would have ended too had it not been stopped.
    QTemporaryDir elsewhere;
    Downloader whole;
    QSignalSpy wholeEnds(&whole, &Downloader::DownloadComplete);
    whole.BeginDownload(nginx.Url("/clip.flv"), elsewhere.filePath("clip.flv"), 0);
    WAIT_UNTIL(wholeEnds.size() == 1, 10000);
    EXPECT_EQ(answered.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(probeEnds.isEmpty()) << "the probe's transfer ran to its end";
    EXPECT_TRUE(ScratchIsEmpty());
}

TEST_F(SizeProbeTest, FailsWithAReasonAndNeverWritesIntoTheCurrentFolder)
{
    server.RouteBody("/radio", QByteArray(300000, 'r'), false);
    server.Route("/error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    // More header fields than the network layer reads, on a connection kept open.
    QByteArray crowded = "HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n";
    for (int field = 1; field <= 100; ++field)
        crowded += "X-Field-" + QByteArray::number(field) + ": x\r\n";
    server.Route("/crowded", crowded + "\r\n" + QByteArray(1000, 'c'), ScriptedHttpServer::Then::Stall);
    struct Case {
        QString url;
        QString reason;
    };
    // An address that cannot be fetched is refused with the reader's own words.
    const Case cases[] = {
        {server.Url("/radio"), "the server announced no size"},
        {server.Url("/error"), "the size probe failed"},
        {server.Url("/crowded"), "the size probe failed"},
        {"file:///etc/passwd", "Only http and https addresses are downloaded, not file: addresses"},
        {"temp", "Not a valid web address: temp"},
        {"http:///clip.flv", "The address has no host"},
        {"http://a b/clip.flv", "The host name is not valid"},
    };
    for (const Case& c : cases) {
        SizeProbe probe;
        QSignalSpy answered(&probe, &SizeProbe::Answered);
        QSignalSpy failed(&probe, &SizeProbe::Failed);
        probe.Begin(c.url);
        EXPECT_TRUE(failed.isEmpty()) << "reported once Begin has returned";
        WAIT_UNTIL(failed.size() == 1, 5000);
        EXPECT_EQ(failed[0][0].toString().toStdString(), c.reason.toStdString()) << c.url.toStdString();
        EXPECT_TRUE(answered.isEmpty());
    }
    EXPECT_TRUE(ScratchIsEmpty());
}

// An internet radio station announces no size and never ends its body. The
// probe ends as soon as the answer's head is in: it hangs up, and no byte of
// the stream reaches its downloader, which would store it.
TEST_F(SizeProbeTest, AStreamWithoutSizeEndsTheProbeAtItsHead)
{
    EndlessStream radio;
    qint64 taken = 0;
    SizeProbe probe;
    QObject::connect(&probe.Downloader1().Reader(), &UrlReader::UrlReadProgress,
                     [&taken](const UrlReadState& state) { taken += state.Value.size(); });
    QSignalSpy answered(&probe, &SizeProbe::Answered);
    QSignalSpy failed(&probe, &SizeProbe::Failed);
    probe.Begin(radio.Url());
    WAIT_UNTIL(failed.size() == 1 || taken > 0, 10000);
    EXPECT_EQ(taken, 0);
    WAIT_UNTIL(radio.HangUps() == 1, 5000);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString().toStdString(), "the server announced no size");
    EXPECT_TRUE(answered.isEmpty());
    EXPECT_TRUE(ScratchIsEmpty());
}

TEST_F(SizeProbeTest, GivesUpWhenNoAnswerComesInTime)
{
    server.Route("/silent", QByteArray(), ScriptedHttpServer::Then::Stall);
    SizeProbe probe;
    probe.SetAnswerLimit(200);
    QSignalSpy failed(&probe, &SizeProbe::Failed);
    probe.Begin(server.Url("/silent"));
    WAIT_UNTIL(failed.size() == 1, 5000);
    EXPECT_EQ(failed[0][0].toString(), "no answer within a minute");
}

// The window that owns a probe closes itself on the answer.
TEST_F(SizeProbeTest, MayBeDeletedByTheReceiverOfItsAnswer)
{
    server.Route("/clip.flv", "HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\nxx", ScriptedHttpServer::Then::Stall);
    auto* probe = new SizeProbe;
    bool answered = false;
    QObject::connect(probe, &SizeProbe::Answered, [&](qint64) {
        answered = true;
        delete probe;
    });
    probe->Begin(server.Url("/clip.flv"));
    WAIT_UNTIL(answered, 5000);
}

} // namespace
