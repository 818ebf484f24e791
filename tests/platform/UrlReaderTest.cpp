#include "platform/UrlReader.h"
#include "support/ScriptedHttpServer.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Everything one read reported.
struct Recorded {
    QList<UrlReadState> progress;
    QList<UrlReadState> completions;

    QByteArray Body() const
    {
        QByteArray body;
        for (const UrlReadState& state : progress)
            body += state.Value;
        return body;
    }
};

class Recorder {
public:
    explicit Recorder(UrlReader& reader)
    {
        QObject::connect(&reader, &UrlReader::UrlReadProgress, [this](const UrlReadState& s) { reads[s.ReadName].progress.append(s); });
        QObject::connect(&reader, &UrlReader::UrlReadComplete, [this](const UrlReadState& s) { reads[s.ReadName].completions.append(s); });
    }

    // Runs the event loop until the read has completed (or ten seconds).
    const Recorded& WaitFor(const QString& name)
    {
        QElapsedTimer clock;
        clock.start();
        while (reads[name].completions.isEmpty() && clock.elapsed() < 10000)
            QTest::qWait(10);
        return reads[name];
    }

    QMap<QString, Recorded> reads;
};

QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int index = 0; index < size; ++index)
        bytes[index] = static_cast<char>(index * 7 + index / 251);
    return bytes;
}

TEST(UrlReader, RefusesEveryAddressThatIsNotHttpOrHttpsAtOnce)
{
    const std::pair<const char*, const char*> cases[] = {
        {"file:///etc/passwd", "not file:"},
        {"ftp://127.0.0.1/clip.flv", "not ftp:"},
        {"data:video/x-flv,FLV", "not data:"},
        {"127.0.0.1/clip.flv", "Not a valid web address"},
        {"http:///clip.flv", "Not a valid web address"},
    };
    UrlReader reader;
    Recorder recorder(reader);
    for (const auto& [url, reason] : cases) {
        QString error;
        EXPECT_FALSE(reader.BeginUrlRead(QString::fromLatin1(url), QStringLiteral("x"), 0, &error)) << url;
        EXPECT_TRUE(error.contains(QLatin1String(reason))) << url << ": " << error.toStdString();
    }
    QTest::qWait(50);
    EXPECT_TRUE(recorder.reads.isEmpty());
}

struct FetchCase {
    const char* name;
    const char* path;
    int status;
    // The body expected on success, or a part of the failure text.
    QByteArray body;
    const char* failure;
    qint64 announced;
};

class UrlReaderFetch : public testing::Test {
protected:
    void SetUp() override
    {
        server.RouteBody(QStringLiteral("/sized"), body);
        server.RouteBody(QStringLiteral("/unsized"), body, false);
        server.Route(QStringLiteral("/chunked"),
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                     "5\r\nHello\r\n7\r\n, chunk\r\n0\r\n\r\n");
        server.Route(QStringLiteral("/chunked-cut"),
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nHel");
        server.Route(QStringLiteral("/missing"), "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
        server.Route(QStringLiteral("/broken"), "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops");
        server.Route(QStringLiteral("/cut"),
                     "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + body.left(500));
        server.RouteRedirect(QStringLiteral("/r1"), QStringLiteral("/r2"));
        server.RouteRedirect(QStringLiteral("/r2"), server.Url(QStringLiteral("/r3")));
        // Servers may close the connection after a redirect, too.
        server.Route(QStringLiteral("/r3"),
                     "HTTP/1.1 301 Moved\r\nLocation: /sized\r\nConnection: close\r\nContent-Length: 5\r\n\r\nmoved");
        server.RouteRedirect(QStringLiteral("/loop1"), QStringLiteral("/loop2"));
        server.RouteRedirect(QStringLiteral("/loop2"), QStringLiteral("/loop1"));
        server.RouteRedirect(QStringLiteral("/to-file"), QStringLiteral("file:///etc/passwd"));
        for (int step = 0; step <= UrlReader::MaxRedirects; ++step)
            server.RouteRedirect(QStringLiteral("/hop%1").arg(step), QStringLiteral("/hop%1").arg(step + 1));
        server.RouteBody(QStringLiteral("/hop%1").arg(UrlReader::MaxRedirects + 1), body);
        // 100 bytes of 3000, then nothing more.
        server.Route(QStringLiteral("/stall"), "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body.left(100),
                     ScriptedHttpServer::Then::Stall);
    }

    const QByteArray body = Pattern(3000);
    ScriptedHttpServer server;
};

TEST_F(UrlReaderFetch, ReportsEachEndWithItsStatusBodyAndReason)
{
    const FetchCase cases[] = {
        {"with Content-Length", "/sized", UrlReader::StatusFinished, body, "", 3000},
        {"without Content-Length", "/unsized", UrlReader::StatusFinished, body, "", 0},
        {"chunked", "/chunked", UrlReader::StatusFinished, "Hello, chunk", "", 0},
        {"redirect chain", "/r1", UrlReader::StatusFinished, body, "", 3000},
        {"ten redirects", "/hop1", UrlReader::StatusFinished, body, "", 3000},
        {"404", "/missing", UrlReader::StatusFailed, {}, "404 Not Found", 0},
        {"500", "/broken", UrlReader::StatusFailed, {}, "500 Internal Server Error", 0},
        {"cut after 500 of 1000 bytes", "/cut", UrlReader::StatusFailed, {}, "closed", 1000},
        {"chunked body cut", "/chunked-cut", UrlReader::StatusFailed, {}, "closed", 0},
        {"redirect loop", "/loop1", UrlReader::StatusFailed, {}, "loop", 0},
        {"eleven redirects", "/hop0", UrlReader::StatusFailed, {}, "redirect", 0},
        {"redirect to file:", "/to-file", UrlReader::StatusFailed, {}, "not file:", 0},
    };
    UrlReader reader;
    Recorder recorder(reader);
    for (const FetchCase& fetch : cases)
        ASSERT_TRUE(reader.BeginUrlRead(server.Url(QString::fromLatin1(fetch.path)), QString::fromLatin1(fetch.name), 16));
    for (const FetchCase& fetch : cases) {
        SCOPED_TRACE(fetch.name);
        const Recorded& read = recorder.WaitFor(QString::fromLatin1(fetch.name));
        ASSERT_EQ(read.completions.size(), 1);
        const UrlReadState& end = read.completions.front();
        EXPECT_EQ(end.StatusCode, fetch.status) << end.Error.toStdString();
        if (fetch.status == UrlReader::StatusFinished) {
            EXPECT_EQ(read.Body(), fetch.body);
            EXPECT_EQ(end.BytesRead, fetch.body.size());
            EXPECT_EQ(end.BytesMax, fetch.announced);
            EXPECT_TRUE(end.Error.isEmpty());
        } else {
            EXPECT_TRUE(end.Error.contains(QLatin1String(fetch.failure), Qt::CaseInsensitive)) << end.Error.toStdString();
        }
        // Progress counts only ever grow, and each carries the new bytes.
        qint64 previous = 0;
        for (const UrlReadState& step : read.progress) {
            EXPECT_EQ(step.BytesRead, previous + step.Value.size());
            previous = step.BytesRead;
        }
    }
    // The body is asked for as the server stores it, never compressed.
    for (const QByteArray& request : server.Requests())
        EXPECT_TRUE(request.contains("Accept-Encoding: identity")) << request.toStdString();
}

TEST_F(UrlReaderFetch, FailsARead_ThatReceivesNothingForTheStallLimit)
{
    UrlReader reader;
    reader.SetStallLimit(300);
    Recorder recorder(reader);
    ASSERT_TRUE(reader.BeginUrlRead(server.Url(QStringLiteral("/stall")), QStringLiteral("stall"), 16));
    const Recorded& read = recorder.WaitFor(QStringLiteral("stall"));
    ASSERT_EQ(read.completions.size(), 1);
    EXPECT_EQ(read.completions.front().StatusCode, UrlReader::StatusFailed);
    EXPECT_TRUE(read.completions.front().Error.contains(QLatin1String("No data arrived for 0.3 seconds")));
    EXPECT_EQ(read.Body(), body.left(100));
}

TEST_F(UrlReaderFetch, CancelledReadSendsNothingMore)
{
    UrlReader reader;
    reader.SetStallLimit(200);
    Recorder recorder(reader);
    ASSERT_TRUE(reader.BeginUrlRead(server.Url(QStringLiteral("/stall")), QStringLiteral("c"), 16));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.reads[QStringLiteral("c")].Body().size() == 100, 5000);
    EXPECT_TRUE(reader.CancelUrlRead(QStringLiteral("c")));
    EXPECT_FALSE(reader.CancelUrlRead(QStringLiteral("c")));
    const qsizetype before = recorder.reads[QStringLiteral("c")].progress.size();
    QTest::qWait(400);
    EXPECT_EQ(recorder.reads[QStringLiteral("c")].progress.size(), before);
    EXPECT_TRUE(recorder.reads[QStringLiteral("c")].completions.isEmpty());
}

} // namespace
