/*
 * Tests which header fields RequestHeaderFields builds from the browser's RequestHeaders (page for
 * Referer, user agent, cookie) for one hop from a chain's first URL to a target URL. The helper
 * Sent turns the returned fields into a name-to-value map, and each test compares that map with
 * what a browser would send. Cases cover hosts and schemes along redirects, values carrying
 * control characters, and empty values.
 */
#include "platform/RequestHeaderFields.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

const QString Agent = QStringLiteral("Agent/1.0 (X11)");
const QString PlainPage = QStringLiteral("http://page.example/watch?v=1");
const QString SecurePage = QStringLiteral("https://page.example/watch?v=1");
const QString Cookie = QStringLiteral("session=s3cr3t; theme=dark");

// Gathers the fields of one hop by name. A name returned twice fails the test, and the map keeps
// the later value.
std::map<std::string, std::string> Sent(const RequestHeaders& headers, const char* first, const char* target)
{
    std::map<std::string, std::string> sent;
    for (const HeaderField& field : RequestHeaderFields(headers, QUrl(QString::fromLatin1(first)),
                                                        QUrl(QString::fromLatin1(target)))) {
        EXPECT_FALSE(sent.count(field.name.toStdString())) << "each field once: " << field.name.toStdString();
        sent[field.name.toStdString()] = field.value.toStdString();
    }
    return sent;
}

// Which fields go where along a chain of redirects that starts at first.
TEST(RequestHeaderFields, CookieStaysWithTheFirstHost)
{
    struct Case {
        const char* name;
        const char* first;
        const char* target;
        bool referer;
        bool cookie;
        // Referer carries this page. In these cases it is dropped only when the page is https and
        // the target is plain http.
        QString page = PlainPage;
    };
    const Case cases[] = {
        {"the URL itself", "http://media.example/a.mp4", "http://media.example/a.mp4", true, true},
        {"same host, other path and port", "http://media.example/a.mp4", "http://media.example:8080/b.mp4", true,
         true},
        {"same host in other letters", "http://Media.Example/a.mp4", "http://media.example/b.mp4", true, true},
        {"same host, up to https", "http://media.example/a.mp4", "https://media.example/a.mp4", true, true},
        {"another host", "http://media.example/a.mp4", "http://cdn.other.example/a.mp4", true, false},
        {"a sub-domain is another host", "http://media.example/a.mp4", "http://cdn.media.example/a.mp4", true, false},
        {"the parent domain is another host", "http://cdn.media.example/a.mp4", "http://media.example/a.mp4", true,
         false},
        {"another host by address", "http://127.0.0.1:80/a.mp4", "http://localhost:80/a.mp4", true, false},
        {"same host, down to plain http", "https://media.example/a.mp4", "http://media.example/a.mp4", true, false},
        {"secure page, down to plain http", "https://media.example/a.mp4", "http://media.example/a.mp4", false, false,
         SecurePage},
        {"secure page, https media", "https://media.example/a.mp4", "https://media.example/a.mp4", true, true,
         SecurePage},
        {"secure page, plain media on its own", "http://media.example/a.mp4", "http://media.example/a.mp4", false,
         true, SecurePage},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The User-Agent goes everywhere.
        std::map<std::string, std::string> expected {{"User-Agent", Agent.toStdString()}};
        if (test.referer)
            expected["Referer"] = test.page.toStdString();
        if (test.cookie)
            expected["Cookie"] = Cookie.toStdString();
        EXPECT_EQ(Sent({test.page, Agent, Cookie}, test.first, test.target), expected);
    }
}

// A value that could end its field and start another (or end the request
// and start a second one) is not sent at all; its neighbours still are.
TEST(RequestHeaderFields, ValueWithAControlCharacterIsNotSent)
{
    // Each value holds CR, LF, NUL, DEL or ESC. fromUtf16 with an explicit length 3 keeps the NUL
    // inside the string instead of ending it there.
    const QString forged[] = {
        QStringLiteral("a\r\nX-Forged: 1"),
        QStringLiteral("a\nX-Forged: 1"),
        QStringLiteral("a\rX-Forged: 1"),
        QStringLiteral("a\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: x"),
        QString::fromUtf16(u"a\u0000b", 3),
        QStringLiteral("a\x7f"),
        QStringLiteral("a\x1b[31m"),
    };
    const char* const url = "http://media.example/a.mp4";
    for (const QString& value : forged) {
        SCOPED_TRACE(value.toStdString());
        // Each forged value is tried as the page, the agent and the cookie in turn. Only the field
        // it fills goes missing.
        EXPECT_EQ(Sent({value, Agent, Cookie}, url, url),
                  (std::map<std::string, std::string> {{"User-Agent", Agent.toStdString()},
                                                       {"Cookie", Cookie.toStdString()}}));
        EXPECT_EQ(Sent({PlainPage, value, Cookie}, url, url),
                  (std::map<std::string, std::string> {{"Referer", PlainPage.toStdString()},
                                                       {"Cookie", Cookie.toStdString()}}));
        EXPECT_EQ(Sent({PlainPage, Agent, value}, url, url),
                  (std::map<std::string, std::string> {{"User-Agent", Agent.toStdString()},
                                                       {"Referer", PlainPage.toStdString()}}));
    }
}

TEST(RequestHeaderFields, EmptyValuesAreLeftOutAndOthersKeptAsGiven)
{
    const char* const url = "http://media.example/a.mp4";
    // With all three values empty, the result has no fields at all, not even a User-Agent.
    EXPECT_TRUE(Sent({}, url, url).empty()) << "a sniffed URL sends nothing of its own";

    // The tab and the non-ASCII letters must pass, so the control-character rule spares the tab.
    const QString tabbed = QStringLiteral("Agent\t(tab) é ✓");
    const std::map<std::string, std::string> sent = Sent({QString(), tabbed, QString()}, url, url);
    ASSERT_EQ(sent.size(), 1u);
    // toStdString gives UTF-8, so both sides compare the same bytes.
    EXPECT_EQ(sent.at("User-Agent"), tabbed.toUtf8().toStdString()) << "tabs and UTF-8 are a field's own";
}

} // namespace
