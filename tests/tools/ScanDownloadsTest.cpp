// The transfer queue of strandle-scan --download, against a server that
// never finishes, so that what runs and what waits can be seen.
#include "ScanDownloads.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A FILE* whose text the test reads once writing is over.
class MessageStream {
public:
    MessageStream()
        : file_(open_memstream(&text_, &length_))
    {
    }
    ~MessageStream()
    {
        Text();
        std::free(text_);
    }
    FILE* File() const { return file_; }
    // Closes the stream and returns what was written to it.
    QString Text()
    {
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        return QString::fromUtf8(text_, qsizetype(length_));
    }

private:
    char* text_ = nullptr;
    size_t length_ = 0;
    FILE* file_;
};

QStringList RequestedPaths(const ScriptedHttpServer& server)
{
    QStringList paths;
    for (const QByteArray& request : server.Requests())
        paths.append(QString::fromLatin1(request.split(' ').value(1)));
    return paths;
}

TEST(ScanDownloads, RunsFiveTransfersAtOnceAndTheRestInOrder)
{
    ScriptedHttpServer server;
    const QStringList files = {"/v1.flv", "/v2.flv", "/v3.flv", "/v4.flv", "/v5.flv", "/v6.flv", "/v7.flv"};
    for (qsizetype index = 0; index < files.size(); ++index) {
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(300'000 + index) + "\r\n\r\n";
        server.Route(files[index], head + QByteArray(1000, 'x'), ScriptedHttpServer::Then::Stall);
    }
    QTemporaryDir folder;
    MessageStream messages;
    {
        ScanDownloads downloads(folder.path(), QString(), messages.File());
        ASSERT_TRUE(downloads.Prepare());
        // One at a time, so that the order of the offers is known: a probe,
        // then its transfer while fewer than five run.
        for (qsizetype index = 0; index < files.size(); ++index) {
            downloads.Offer(server.Url(files[index]));
            const qsizetype expected = 2 * (index + 1) - std::max<qsizetype>(0, index - 4);
            WAIT_UNTIL(server.Requests().size() == expected, 5000);
        }
        QTest::qWait(200);
        const QStringList requested = RequestedPaths(server);
        EXPECT_EQ(requested.count(files[5]), 1) << "probed, not transferred";
        EXPECT_EQ(requested.count(files[6]), 1);

        // A transfer that ends lets the first waiting one start, then the next.
        server.CloseConnections(files[2]);
        WAIT_UNTIL(server.Requests().size() == 13, 5000);
        EXPECT_EQ(RequestedPaths(server).back(), files[5]);
        server.CloseConnections(files[0]);
        WAIT_UNTIL(server.Requests().size() == 14, 5000);
        EXPECT_EQ(RequestedPaths(server).back(), files[6]);

        downloads.StopAll();
        EXPECT_FALSE(downloads.AllSucceeded());
    }
    const QString report = messages.Text();
    EXPECT_EQ(report.count(QStringLiteral("strandle-scan: failed ")), 2) << report.toStdString();
    EXPECT_EQ(report.count(QStringLiteral("strandle-scan: cancelled ")), 5) << report.toStdString();
    // The parts received stay.
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("v2.flv"))).size(), 1000);
}

TEST(ScanDownloads, ACutTransferFailsTheRunAndTheLastEndFinishesIt)
{
    ScriptedHttpServer server;
    server.Route(QStringLiteral("/cut.flv"),
                 "HTTP/1.1 200 OK\r\nContent-Length: 300000\r\nConnection: close\r\n\r\n" + QByteArray(1000, 'x'));
    QTemporaryDir folder;
    MessageStream messages;
    {
        ScanDownloads downloads(folder.path(), QString(), messages.File());
        ASSERT_TRUE(downloads.Prepare());
        bool finished = false;
        QObject::connect(&downloads, &ScanDownloads::Finished, [&finished] { finished = true; });
        downloads.Offer(server.Url(QStringLiteral("/cut.flv")));
        downloads.InputEnded();
        WAIT_UNTIL(finished, 5000);
        EXPECT_FALSE(downloads.AllSucceeded());
    }
    const QString report = messages.Text();
    EXPECT_TRUE(report.startsWith(QStringLiteral("strandle-scan: failed ") + folder.filePath(QStringLiteral("cut.flv")) + QStringLiteral(": ")))
        << report.toStdString();
    EXPECT_EQ(report.count(QLatin1Char('\n')), 1);
}

} // namespace
