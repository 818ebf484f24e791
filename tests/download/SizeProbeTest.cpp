#include "download/SizeProbe.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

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
    probe.Begin(nginx.Url("/clip.flv"));
    WAIT_UNTIL(answered.size() == 1, 5000);
    EXPECT_EQ(answered[0][0].toLongLong(), 5000000);
    QTest::qWait(300);
    EXPECT_EQ(answered.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(ScratchIsEmpty());
}

TEST_F(SizeProbeTest, FailsWithAReasonAndNeverWritesIntoTheCurrentFolder)
{
    server.RouteBody("/radio", QByteArray(300000, 'r'), false);
    server.Route("/error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    struct Case {
        QString url;
        QString reason;
    };
    const Case cases[] = {
        {server.Url("/radio"), "the server announced no size"},
        {server.Url("/error"), "the size probe failed"},
        {"file:///etc/passwd", "not an http or https address"},
        {"temp", "not an http or https address"},
    };
    for (const Case& c : cases) {
        SizeProbe probe;
        QSignalSpy answered(&probe, &SizeProbe::Answered);
        QSignalSpy failed(&probe, &SizeProbe::Failed);
        probe.Begin(c.url);
        EXPECT_TRUE(failed.isEmpty()) << "reported once Begin has returned";
        WAIT_UNTIL(failed.size() == 1, 5000);
        EXPECT_EQ(failed[0][0].toString(), c.reason) << c.url.toStdString();
        EXPECT_TRUE(answered.isEmpty());
    }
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
