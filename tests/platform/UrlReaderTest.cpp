#include "platform/UrlReader.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <utility>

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

// Addresses come from captured traffic: each refusal says what is wrong with
// the address, the host built from a captured Host header included.
TEST(UrlReader, RefusesEveryAddressThatIsNotHttpOrHttpsAtOnce)
{
    const std::pair<const char*, const char*> cases[] = {
        {"file:///etc/passwd", "not file:"},
        {"ftp://127.0.0.1/clip.flv", "not ftp:"},
        {"data:video/x-flv,FLV", "not data:"},
        {"127.0.0.1/clip.flv", "Not a valid web address"},
        {"http:///clip.flv", "The address has no host"},
        {"http://:8080/clip.flv", "The address has no host"},
        {"https://user@/clip.flv", "The address has no host"},
        {"http:clip.flv", "The address has no host"},
        {"http://a b/clip.flv", "The host name is not valid"},
        {"http://a b:8080/clip.flv", "The host name is not valid"},
        {"http://media%20host/clip.flv", "The host name is not valid"},
        {"https://%00/clip.flv", "The host name is not valid"},
        {"http://127.0.0.1:99999/clip.flv", "Not a valid web address"},
    };
    UrlReader reader;
    Recorder recorder(reader);
    for (const auto& [url, reason] : cases) {
        QString error;
        EXPECT_FALSE(reader.BeginUrlRead(QString::fromLatin1(url), QStringLiteral("x"), 0, &error)) << url;
        EXPECT_TRUE(error.contains(QLatin1String(reason))) << url << ": " << error.toStdString();
    }
    // The reader notifies from events of its own, so a notification of a
    // refused read would have been queued before this read even connects.
    ScriptedHttpServer server;
    server.RouteBody(QStringLiteral("/sentinel"), "s");
    ASSERT_TRUE(reader.BeginUrlRead(server.Url(QStringLiteral("/sentinel")), QStringLiteral("sentinel"), 0));
    ASSERT_EQ(recorder.WaitFor(QStringLiteral("sentinel")).completions.size(), 1);
    EXPECT_EQ(recorder.reads.keys(), QStringList {QStringLiteral("sentinel")});
}

struct FetchCase {
    const char* name;
    const char* path;
    int status;
    // The bytes delivered: the body on success; on failure the part of the
    // file that arrived, never an error page or a redirect's body.
    QByteArray body;
    // A part of the failure text.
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
        {"cut after 500 of 1000 bytes", "/cut", UrlReader::StatusFailed, body.left(500), "closed", 1000},
        {"chunked body cut", "/chunked-cut", UrlReader::StatusFailed, "Hel", "closed", 0},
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
        EXPECT_EQ(read.Body(), fetch.body);
        if (fetch.status == UrlReader::StatusFinished) {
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

// An HTTP/1 answer head with the status line, the given fields and filler
// fields up to count fields in all.
QByteArray AnswerHead(const QByteArray& statusLine, const QList<QByteArray>& fields, int count)
{
    QByteArray head = statusLine + "\r\n";
    for (const QByteArray& field : fields)
        head += field + "\r\n";
    for (qsizetype filler = fields.size(); filler < count; ++filler)
        head += "X-Filler-" + QByteArray::number(filler) + ": " + QByteArray::number(filler) + "\r\n";
    return head + "\r\n";
}

// The network layer reads at most 100 fields of an HTTP/1 answer's head, each
// well formed and of at most 100 KB. Past that it drops every field, the
// length, the transfer coding and a redirect's target with them, and reads
// the body as if the connection's end were its end. Such an answer fails at
// once with the reason, and nothing of it is delivered as the file: whether
// its connection stays open, closes, or it redirects. A head without any
// field cannot be told apart from one whose fields were dropped, and fails
// the same way.
TEST_F(UrlReaderFetch, FailsAtOnceWhenTheHeaderFieldsOfAnAnswerCannotBeRead)
{
    const QByteArray length = "Content-Length: " + QByteArray::number(body.size());
    const QByteArray chunked = "5\r\nHello\r\n0\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray answer;
        ScriptedHttpServer::Then then;
        int status;
    };
    const Case cases[] = {
        {"100 fields", AnswerHead("HTTP/1.1 200 OK", {length}, 100) + body, ScriptedHttpServer::Then::KeepAlive,
         UrlReader::StatusFinished},
        {"101 fields on a kept connection", AnswerHead("HTTP/1.1 200 OK", {length}, 101) + body,
         ScriptedHttpServer::Then::KeepAlive, UrlReader::StatusFailed},
        {"101 fields, chunked, closed", AnswerHead("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked", "Connection: close"}, 101) + chunked,
         ScriptedHttpServer::Then::Close, UrlReader::StatusFailed},
        {"a field of 110000 bytes", AnswerHead("HTTP/1.1 200 OK", {length, "X-Long: " + QByteArray(110'000, 'a')}, 2) + body,
         ScriptedHttpServer::Then::KeepAlive, UrlReader::StatusFailed},
        {"a field name with a space", AnswerHead("HTTP/1.1 200 OK", {length, "X Spaced: 1"}, 2) + body,
         ScriptedHttpServer::Then::KeepAlive, UrlReader::StatusFailed},
        {"a redirect with 101 fields", AnswerHead("HTTP/1.1 302 Found", {"Location: /sized", "Content-Length: 0"}, 101),
         ScriptedHttpServer::Then::KeepAlive, UrlReader::StatusFailed},
        {"no field at all", AnswerHead("HTTP/1.0 200 OK", {}, 0) + body, ScriptedHttpServer::Then::Close,
         UrlReader::StatusFailed},
    };
    UrlReader reader;
    Recorder recorder(reader);
    for (const Case& fetch : cases) {
        const QString path = QStringLiteral("/head/") + QString::fromLatin1(fetch.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        server.Route(path, fetch.answer, fetch.then);
        ASSERT_TRUE(reader.BeginUrlRead(server.Url(path), QString::fromLatin1(fetch.name), 16));
    }
    for (const Case& fetch : cases) {
        SCOPED_TRACE(fetch.name);
        const Recorded& read = recorder.WaitFor(QString::fromLatin1(fetch.name));
        ASSERT_EQ(read.completions.size(), 1) << "no end";
        const UrlReadState& end = read.completions.front();
        EXPECT_EQ(end.StatusCode, fetch.status) << end.Error.toStdString();
        if (fetch.status == UrlReader::StatusFinished) {
            EXPECT_EQ(read.Body(), body);
            EXPECT_EQ(end.BytesMax, body.size());
        } else {
            EXPECT_TRUE(read.Body().isEmpty());
            EXPECT_TRUE(end.Error.contains(QLatin1String("header of the server's answer could not be read"))) << end.Error.toStdString();
        }
    }
}

// A server may close a kept-alive connection just as a request goes out on
// it. A request whose connection closes before any byte of the answer is
// sent once more on every hop, past what the network layer does itself; one
// that keeps being closed fails, and one that got part of its answer is never
// sent again (its bytes were delivered already).
TEST_F(UrlReaderFetch, SendsARequestAgainWhenItsConnectionClosesBeforeAnyAnswer)
{
    struct Case {
        const char* name;
        const char* path;
        int status;
        QByteArray body;
        // How often the server saw the path asked for: at least, at most.
        qsizetype fewest;
        qsizetype most;
    };
    // The network layer sends a request closed that way once more itself:
    // two closes in a row are more than it copes with alone.
    for (const char* path : {"/twice", "/hop-a", "/hop-b", "/always"})
        for (int close = 0; close < (QByteArray(path) == "/always" ? 20 : 2); ++close)
            server.RouteOnce(QString::fromLatin1(path), QByteArray());
    server.RouteBody(QStringLiteral("/twice"), body);
    server.RouteRedirect(QStringLiteral("/hop-a"), QStringLiteral("/hop-b"));
    server.RouteBody(QStringLiteral("/hop-b"), body);
    server.RouteBody(QStringLiteral("/always"), body);
    server.RouteOnce(QStringLiteral("/part"), "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body.left(200));
    server.RouteBody(QStringLiteral("/part"), body);
    const Case cases[] = {
        {"closed twice, then answered", "/twice", UrlReader::StatusFinished, body, 3, 3},
        {"each hop closed twice", "/hop-a", UrlReader::StatusFinished, body, 3, 3},
        {"always closed", "/always", UrlReader::StatusFailed, {}, 2, 6},
        {"closed after part of the answer", "/part", UrlReader::StatusFailed, body.left(200), 1, 1},
    };
    UrlReader reader;
    Recorder recorder(reader);
    for (const Case& fetch : cases)
        ASSERT_TRUE(reader.BeginUrlRead(server.Url(QString::fromLatin1(fetch.path)), QString::fromLatin1(fetch.name), 16));
    for (const Case& fetch : cases) {
        SCOPED_TRACE(fetch.name);
        const Recorded& read = recorder.WaitFor(QString::fromLatin1(fetch.name));
        ASSERT_EQ(read.completions.size(), 1);
        EXPECT_EQ(read.completions.front().StatusCode, fetch.status) << read.completions.front().Error.toStdString();
        EXPECT_EQ(read.Body(), fetch.body);
        if (fetch.status == UrlReader::StatusFailed) {
            EXPECT_TRUE(read.completions.front().Error.contains(QLatin1String("closed")))
                << read.completions.front().Error.toStdString();
        }
        const QByteArray line = "GET " + QByteArray(fetch.path) + " HTTP/1.1";
        const qsizetype asked = std::count_if(server.Requests().begin(), server.Requests().end(),
                                              [&](const QByteArray& request) { return request.startsWith(line); });
        EXPECT_GE(asked, fetch.fewest);
        EXPECT_LE(asked, fetch.most);
    }
    const qsizetype second = std::count_if(server.Requests().begin(), server.Requests().end(),
                                           [](const QByteArray& request) { return request.startsWith("GET /hop-b "); });
    EXPECT_EQ(second, 3) << "the redirect's target is sent again too";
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

// A read held up for longer than its stall limit, and how it must end: a
// healthy server finishes it, one that really stalls fails it, the limit
// counted afresh once the hold is over.
constexpr int HeldStallLimit = 200;
struct HeldEnd {
    const char* path;
    int status;
    QByteArray body;
};

std::vector<HeldEnd> HeldEnds(const QByteArray& body)
{
    return {{"/sized", UrlReader::StatusFinished, body}, {"/stall", UrlReader::StatusFailed, body.left(100)}};
}

void ExpectHeldEnd(const Recorded& read, const HeldEnd& fetch)
{
    ASSERT_EQ(read.completions.size(), 1);
    EXPECT_EQ(read.completions.front().StatusCode, fetch.status) << read.completions.front().Error.toStdString();
    EXPECT_EQ(read.Body(), fetch.body);
    if (fetch.status == UrlReader::StatusFailed) {
        EXPECT_TRUE(read.completions.front().Error.contains(QLatin1String("No data arrived for 0.2 seconds")));
    }
}

// A handler that lets events run for longer than the stall limit (a question
// to the user, a dialog opened from a progress notification) does not make a
// healthy read fail; a server that really stalls still fails the read, the
// limit counted afresh from the handler's return.
TEST_F(UrlReaderFetch, TimeInAHandlerDoesNotCountTowardsTheStallLimit)
{
    for (const HeldEnd& fetch : HeldEnds(body)) {
        SCOPED_TRACE(fetch.path);
        UrlReader reader;
        reader.SetStallLimit(HeldStallLimit);
        Recorder recorder(reader);
        bool yielded = false;
        QObject::connect(&reader, &UrlReader::UrlReadProgress, [&] {
            if (std::exchange(yielded, true))
                return;
            QTest::qWait(3 * HeldStallLimit);
        });
        ASSERT_TRUE(reader.BeginUrlRead(server.Url(QString::fromLatin1(fetch.path)), QStringLiteral("r"), 16));
        const Recorded& read = recorder.WaitFor(QStringLiteral("r"));
        ASSERT_TRUE(yielded);
        ExpectHeldEnd(read, fetch);
    }
}

// A paused read hands over nothing, and does not complete, until it is
// resumed; the time it is held does not count towards the stall limit. A
// server that really stalls still fails the read, counted afresh from the
// resumption.
TEST_F(UrlReaderFetch, APausedReadHoldsItsDataAndItsStallCount)
{
    for (const HeldEnd& fetch : HeldEnds(body)) {
        SCOPED_TRACE(fetch.path);
        UrlReader reader;
        reader.SetStallLimit(HeldStallLimit);
        Recorder recorder(reader);
        std::optional<Recorded> whilePaused;
        QObject::connect(&reader, &UrlReader::UrlReadProgress, [&](const UrlReadState& state) {
            if (state.StatusCode != UrlReader::StatusBeginData)
                return;
            EXPECT_TRUE(reader.PauseUrlRead(QStringLiteral("r")));
            QTimer::singleShot(3 * HeldStallLimit, &reader, [&] {
                whilePaused = recorder.reads[QStringLiteral("r")];
                EXPECT_TRUE(reader.ResumeUrlRead(QStringLiteral("r")));
            });
        });
        ASSERT_TRUE(reader.BeginUrlRead(server.Url(QString::fromLatin1(fetch.path)), QStringLiteral("r"), 16));
        const Recorded& read = recorder.WaitFor(QStringLiteral("r"));
        ASSERT_TRUE(whilePaused.has_value()) << "completed while paused";
        EXPECT_EQ(whilePaused->progress.size(), 1) << "data delivered while paused";
        EXPECT_TRUE(whilePaused->completions.isEmpty());
        ExpectHeldEnd(read, fetch);
        EXPECT_FALSE(reader.PauseUrlRead(QStringLiteral("r"))) << "the read is over";
        EXPECT_FALSE(reader.ResumeUrlRead(QStringLiteral("r")));
    }
}

// The owner of a reader may delete it from a handler of its notifications
// (a job removed from the list while it reports). The reader ends there, and
// whatever its read still had under way goes with it.
TEST_F(UrlReaderFetch, AReaderDeletedByAHandlerOfItsOwnNotificationEndsQuietly)
{
    enum class In { BeginData, Data, Completion };
    struct Case {
        const char* name;
        const char* path;
        In in;
    };
    const Case cases[] = {
        {"the first progress notification", "/sized", In::BeginData},
        {"a progress notification with data", "/sized", In::Data},
        {"the completion of a finished read", "/sized", In::Completion},
        {"the completion of a failed read", "/missing", In::Completion},
        {"the completion the stall limit brings", "/stall", In::Completion},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto* reader = new UrlReader;
        reader->SetStallLimit(200);
        const QPointer<UrlReader> alive(reader);
        if (test.in == In::Completion) {
            QObject::connect(reader, &UrlReader::UrlReadComplete, [reader] { delete reader; });
        } else {
            const int status = test.in == In::BeginData ? UrlReader::StatusBeginData : UrlReader::StatusData;
            QObject::connect(reader, &UrlReader::UrlReadProgress, [reader, status](const UrlReadState& state) {
                if (state.StatusCode == status)
                    delete reader;
            });
        }
        ASSERT_TRUE(reader->BeginUrlRead(server.Url(QString::fromLatin1(test.path)), QStringLiteral("deleted"), 16));
        WAIT_UNTIL(alive.isNull(), 5000);

        // The event loop goes on, and with it what was left of the deleted
        // reader's transfer, while another read runs to its end.
        UrlReader other;
        Recorder recorder(other);
        ASSERT_TRUE(other.BeginUrlRead(server.Url(QStringLiteral("/sized")), QStringLiteral("other"), 16));
        const Recorded& read = recorder.WaitFor(QStringLiteral("other"));
        ASSERT_EQ(read.completions.size(), 1);
        EXPECT_EQ(read.completions.front().StatusCode, UrlReader::StatusFinished);
        EXPECT_EQ(read.Body(), body);
    }
}

TEST_F(UrlReaderFetch, CancelledReadSendsNothingMore)
{
    UrlReader reader;
    reader.SetStallLimit(200);
    Recorder recorder(reader);
    ASSERT_TRUE(reader.BeginUrlRead(server.Url(QStringLiteral("/stall")), QStringLiteral("c"), 16));
    WAIT_UNTIL(recorder.reads[QStringLiteral("c")].Body().size() == 100, 5000);
    EXPECT_TRUE(reader.CancelUrlRead(QStringLiteral("c")));
    EXPECT_FALSE(reader.CancelUrlRead(QStringLiteral("c")));
    const qsizetype before = recorder.reads[QStringLiteral("c")].progress.size();
    // A read of the same stalling file, started after the cancel with the
    // same stall limit, fails by that limit: a stall count or a delivery the
    // cancelled read had left running would have come before it.
    ASSERT_TRUE(reader.BeginUrlRead(server.Url(QStringLiteral("/stall")), QStringLiteral("sentinel"), 16));
    const Recorded& sentinel = recorder.WaitFor(QStringLiteral("sentinel"));
    ASSERT_EQ(sentinel.completions.size(), 1);
    ASSERT_EQ(sentinel.completions.front().StatusCode, UrlReader::StatusFailed);
    EXPECT_EQ(recorder.reads[QStringLiteral("c")].progress.size(), before);
    EXPECT_TRUE(recorder.reads[QStringLiteral("c")].completions.isEmpty());
}

} // namespace
