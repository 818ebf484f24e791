#include "platform/UrlReader.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QMultiMap>

#include <gtest/gtest.h>

// The browser's headers on the wire. The scripted server keeps every request
// head exactly as it arrived, so a field that was forged or split off shows.
namespace {

const RequestHeaders Browser {QStringLiteral("http://page.example/watch?v=7"), QStringLiteral("Agent/7.0 (X11; Linux)"),
                              QStringLiteral("session=c00k1e-v4lue; pref=1")};

// The fields of one request head by lower-case name, and its request line.
struct Head {
    QByteArray requestLine;
    QMultiMap<QByteArray, QByteArray> fields;

    explicit Head(const QByteArray& head)
    {
        const QList<QByteArray> lines = head.split('\n');
        requestLine = lines.value(0).trimmed();
        for (qsizetype index = 1; index < lines.size(); ++index) {
            const QByteArray line = lines[index].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                fields.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
        }
    }

    QList<QByteArray> values(const char* name) const { return fields.values(QByteArray(name)); }
};

QList<QByteArray> One(const QString& value)
{
    return {value.toUtf8()};
}

struct Completion {
    bool done = false;
    UrlReadState state;
};

void Read(UrlReader& reader, const QString& url, const RequestHeaders& headers, Completion& completion)
{
    QObject::connect(&reader, &UrlReader::UrlReadComplete, [&completion](const UrlReadState& state) {
        completion.state = state;
        completion.done = true;
    });
    QString error;
    ASSERT_TRUE(reader.BeginUrlRead(url, QStringLiteral("r"), UrlReader::AlwaysFromServer, &error, headers))
        << error.toStdString();
    WAIT_UNTIL(completion.done, 10000);
}

TEST(UrlReaderHeaders, RequestCarriesTheBrowsersHeaders)
{
    ScriptedHttpServer server;
    server.RouteBody(QStringLiteral("/clip.mp4"), "body");
    UrlReader reader;
    Completion completion;
    Read(reader, server.Url(QStringLiteral("/clip.mp4")), Browser, completion);
    ASSERT_EQ(completion.state.StatusCode, UrlReader::StatusFinished) << completion.state.Error.toStdString();

    ASSERT_EQ(server.Requests().size(), 1);
    const Head head(server.Requests()[0]);
    EXPECT_EQ(head.values("referer"), One(Browser.Referer));
    EXPECT_EQ(head.values("user-agent"), One(Browser.UserAgent)) << "in place of the network layer's own";
    EXPECT_EQ(head.values("cookie"), One(Browser.Cookie));
}

// A browser keeps cookies per host: along a chain of redirects the Cookie
// goes only to the first URL's host, back there too, while Referer and
// User-Agent go everywhere.
TEST(UrlReaderHeaders, CookieGoesToNoOtherHostAlongRedirects)
{
    ScriptedHttpServer first;
    ScriptedHttpServer other;
    // The same machine under another name is another host to a browser.
    QString elsewhere = other.Url(QStringLiteral("/other"));
    elsewhere.replace(QStringLiteral("//127.0.0.1:"), QStringLiteral("//localhost:"));
    first.RouteRedirect(QStringLiteral("/start"), first.Url(QStringLiteral("/same")));
    first.RouteRedirect(QStringLiteral("/same"), elsewhere);
    other.RouteRedirect(QStringLiteral("/other"), first.Url(QStringLiteral("/back")));
    first.RouteBody(QStringLiteral("/back"), "the file");

    UrlReader reader;
    Completion completion;
    Read(reader, first.Url(QStringLiteral("/start")), Browser, completion);
    ASSERT_EQ(completion.state.StatusCode, UrlReader::StatusFinished) << completion.state.Error.toStdString();

    ASSERT_EQ(first.Requests().size(), 3);
    ASSERT_EQ(other.Requests().size(), 1);
    struct Expected {
        QByteArray head;
        const char* path;
        bool cookie;
    };
    const Expected requests[] = {
        {first.Requests()[0], "/start", true},
        {first.Requests()[1], "/same", true},
        {other.Requests()[0], "/other", false},
        {first.Requests()[2], "/back", true},
    };
    for (const Expected& request : requests) {
        SCOPED_TRACE(request.path);
        const Head head(request.head);
        EXPECT_TRUE(head.requestLine.startsWith("GET " + QByteArray(request.path) + " "));
        EXPECT_EQ(head.values("referer"), One(Browser.Referer));
        EXPECT_EQ(head.values("user-agent"), One(Browser.UserAgent));
        EXPECT_EQ(head.values("cookie"), request.cookie ? One(Browser.Cookie) : QList<QByteArray>());
        EXPECT_EQ(request.head.count("c00k1e-v4lue"), request.cookie ? 1 : 0);
    }
}

// Values that would forge a field, or end the request and smuggle a second
// one behind it, never reach the wire; the network layer itself writes them
// as they are, so the reader cannot rely on it.
TEST(UrlReaderHeaders, ForgedValueNeverBecomesAFieldOrARequest)
{
    ScriptedHttpServer server;
    server.Route(QStringLiteral("/clip.mp4"),
                 "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: keep-alive\r\n\r\nbody",
                 ScriptedHttpServer::Then::KeepAlive);
    const RequestHeaders forged {QStringLiteral("http://page.example/\r\nX-Forged: referer"),
                                 QStringLiteral("Agent\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: 127.0.0.1"),
                                 QStringLiteral("id=1\nX-Forged: cookie")};
    UrlReader reader;
    Completion completion;
    Read(reader, server.Url(QStringLiteral("/clip.mp4")), forged, completion);
    ASSERT_EQ(completion.state.StatusCode, UrlReader::StatusFinished) << completion.state.Error.toStdString();

    // A second read on the same kept-alive connection: a smuggled request
    // would have been answered before it.
    Completion sentinel;
    Read(reader, server.Url(QStringLiteral("/clip.mp4")), {}, sentinel);
    ASSERT_EQ(server.Requests().size(), 2);
    for (const QByteArray& request : server.Requests()) {
        EXPECT_FALSE(request.contains("X-Forged")) << request.toStdString();
        EXPECT_FALSE(request.contains("smuggled")) << request.toStdString();
        EXPECT_TRUE(Head(request).requestLine.startsWith("GET /clip.mp4 "));
    }
    const Head head(server.Requests()[0]);
    EXPECT_TRUE(head.values("referer").isEmpty());
    EXPECT_TRUE(head.values("cookie").isEmpty());
    for (const QByteArray& agent : head.values("user-agent"))
        EXPECT_FALSE(agent.startsWith("Agent")) << "the forged agent is not sent, not even cut short";
}

} // namespace
