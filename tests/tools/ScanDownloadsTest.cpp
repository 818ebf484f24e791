// The transfer queue of strandle-scan --download, against a server that
// never finishes, so that what runs and what waits can be seen.
#include "ScanDownloads.h"
#include "support/MessageStream.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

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
        // A request of the test's own, sent now, reaches the server after any
        // transfer that the answers of the probes above would have started.
        QTcpSocket sentinel;
        sentinel.connectToHost(QHostAddress::LocalHost, uint16_t(QUrl(server.Url(QString())).port()));
        sentinel.write("GET /sentinel HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        WAIT_UNTIL(RequestedPaths(server).contains(QStringLiteral("/sentinel")), 5000);
        const QStringList requested = RequestedPaths(server);
        EXPECT_EQ(requested.count(files[5]), 1) << "probed, not transferred";
        EXPECT_EQ(requested.count(files[6]), 1);

        // A transfer that ends lets the first waiting one start, then the next.
        server.CloseConnections(files[2]);
        WAIT_UNTIL(server.Requests().size() == 14, 5000);
        EXPECT_EQ(RequestedPaths(server).back(), files[5]);
        server.CloseConnections(files[0]);
        WAIT_UNTIL(server.Requests().size() == 15, 5000);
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

// An address and a server's words reach the messages: their control
// characters, the C1 ones (Latin-1 bytes 0x80-0x9F) included, are written as
// \xHH there as on stdout, so that neither can steer the terminal.
TEST(ScanDownloads, MessagesEscapeTheControlCharactersOfAddressesAndServers)
{
    ScriptedHttpServer server;
    // The size probe is answered, the transfer refused with a hostile reason.
    server.RouteOnce(QStringLiteral("/refused.flv"), "HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n",
                     ScriptedHttpServer::Then::Stall);
    server.Route(QStringLiteral("/refused.flv"), "HTTP/1.1 502 Bad\x9b" "2J\x85\x1b[0mGateway\r\nContent-Length: 0\r\n\r\n");
    const QString hostileUrl = server.Url(QStringLiteral("/gone/\u009b2J\u0085\u0080\u009f\u007f\u001b.flv"));
    QTemporaryDir folder;
    MessageStream messages;
    {
        ScanDownloads downloads(folder.path(), QString(), messages.File());
        ASSERT_TRUE(downloads.Prepare());
        bool finished = false;
        QObject::connect(&downloads, &ScanDownloads::Finished, [&finished] { finished = true; });
        downloads.Offer(hostileUrl);
        downloads.Offer(server.Url(QStringLiteral("/refused.flv")));
        downloads.InputEnded();
        WAIT_UNTIL(finished, 10000);
    }
    const QString report = messages.Text();
    for (const QChar character : report)
        EXPECT_TRUE(character == QLatin1Char('\n') || character.category() != QChar::Other_Control)
            << "U+" << std::hex << int(character.unicode()) << " in:\n" << report.toStdString();
    const QString port = QString::number(QUrl(hostileUrl).port());
    EXPECT_TRUE(report.contains(
        QStringLiteral("strandle-scan: skipped http://127.0.0.1:%1/gone/\\x9b2J\\x85\\x80\\x9f\\x7f\\x1b.flv: ").arg(port)))
        << report.toStdString();
    const QString failed = QStringLiteral("strandle-scan: failed ") + folder.filePath(QStringLiteral("refused.flv"));
    EXPECT_TRUE(report.contains(failed) && report.contains(QStringLiteral(" 502 Bad\\x9b2J\\x85\\x1b[0mGateway\n")))
        << report.toStdString();
}

// Servers the run must not wait on: a radio station that announces no size
// and never ends its body, a host name no address can have, and answers with
// more header fields than can be read, to the size probe and to the transfer.
// The run skips or fails each of them at once, with the reason, and ends.
TEST(ScanDownloads, EndsAtOnceWithTheReasonWhenAServerCannotBeWaitedOn)
{
    ScriptedHttpServer server;
    server.Route(QStringLiteral("/radio.mp3"), "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + QByteArray(300'000, 's'),
                 ScriptedHttpServer::Then::Stall);
    QByteArray fields;
    for (int field = 1; field <= 100; ++field)
        fields += "X-Field-" + QByteArray::number(field) + ": x\r\n";
    const QByteArray crowded = "HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n" + fields + "\r\n" + QByteArray(300'000, 'c');
    server.Route(QStringLiteral("/probe.flv"), crowded, ScriptedHttpServer::Then::KeepAlive);
    server.RouteOnce(QStringLiteral("/copy.flv"), "HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n",
                     ScriptedHttpServer::Then::Stall);
    server.Route(QStringLiteral("/copy.flv"), crowded, ScriptedHttpServer::Then::KeepAlive);
    QTemporaryDir folder;
    MessageStream messages;
    {
        ScanDownloads downloads(folder.path(), QString(), messages.File());
        ASSERT_TRUE(downloads.Prepare());
        bool finished = false;
        QObject::connect(&downloads, &ScanDownloads::Finished, [&finished] { finished = true; });
        for (const QString& url : {server.Url(QStringLiteral("/radio.mp3")), QStringLiteral("http://media host/clip.flv"),
                                   server.Url(QStringLiteral("/probe.flv")), server.Url(QStringLiteral("/copy.flv"))})
            downloads.Offer(url);
        downloads.InputEnded();
        WAIT_UNTIL(finished, 10000);
        EXPECT_FALSE(downloads.AllSucceeded());
    }
    const QString report = messages.Text();
    const QStringList expected = {
        QStringLiteral("strandle-scan: skipped ") + server.Url(QStringLiteral("/radio.mp3")) + QStringLiteral(": the server announced no size\n"),
        QStringLiteral("strandle-scan: skipped http://media host/clip.flv: The host name is not valid\n"),
        QStringLiteral("strandle-scan: skipped ") + server.Url(QStringLiteral("/probe.flv")) + QStringLiteral(": the size probe failed\n"),
        QStringLiteral("strandle-scan: failed ") + folder.filePath(QStringLiteral("copy.flv"))
            + QStringLiteral(": The header of the server's answer could not be read"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(report.contains(line)) << line.toStdString() << "\nin:\n" << report.toStdString();
    EXPECT_EQ(report.count(QLatin1Char('\n')), expected.size()) << report.toStdString();
}

} // namespace
