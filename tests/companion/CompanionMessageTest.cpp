// What the companion's messages may carry. Everything in them is within a
// web page's reach: URLs, header values and content types are hostile, and
// a message is taken only when every field it uses is of the right type, in
// bounds, and cannot break the request that Strandle makes from it.
#include "companion/CompanionMessage.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Type = CompanionMessage::Type;
using Kind = BrowserMedia::Kind;

// The reason texts, one per cause of refusal. Each row compares its reason exactly, so these must
// match the wording CompanionMessage uses.
const QString NotObject = QStringLiteral("the message is not a JSON object");
const QString UnknownType = QStringLiteral("unknown message type");
const QString BadUrl = QStringLiteral("the url is not an http or https address");
const QString BadReferer = QStringLiteral("the referer is not a header value");
const QString BadUserAgent = QStringLiteral("the user agent is not a header value");
const QString BadCookie = QStringLiteral("the cookie is not a header value");
const QString BadContentType = QStringLiteral("the content type is not a header value");
const QString NotMedia = QStringLiteral("not a media file");

// One body and the outcome expected of it. url and kind are checked only for Media and reason only
// for Refused, so Ping rows leave them at their defaults.
struct Case {
    const char* label;
    QByteArray body;
    Type type;
    // Media: the URL taken and its kind; Refused: the reason.
    QString url;
    Kind kind = Kind::File;
    QString reason = {};
};

// Prints only the label, so a failure names its row instead of dumping a body that may be 200000
// brackets long.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.label;
}

// A media message with the URL (a JSON value, quoted by the caller) and more fields.
QByteArray Media(const QByteArray& url, const QByteArray& fields = {})
{
    // Media(Quoted("x"), "\"a\":1") gives {"type":"media","url":"x","a":1}, and no comma is added
    // when fields is empty. url is raw JSON, so rows can pass a number or an object in its place.
    return R"({"type":"media","url":)" + url + (fields.isEmpty() ? QByteArray() : "," + fields) + "}";
}

QByteArray Quoted(const QByteArray& text)
{
    return '"' + text + '"';
}

// A row expecting Media with this URL and kind; its reason stays empty.
Case Taken(const char* label, const QByteArray& body, const QString& url, Kind kind)
{
    return {label, body, Type::Media, url, kind};
}

// A row expecting Refused with this reason; its URL and kind are left unused.
Case Refused(const char* label, const QByteArray& body, const QString& reason)
{
    return {label, body, Type::Refused, {}, Kind::File, reason};
}

class MessageParsing : public testing::TestWithParam<Case> {};

TEST_P(MessageParsing, TakesOnlyWhatIsWellFormed)
{
    const Case& c = GetParam();
    // The type is checked first and fatally, with the reason streamed, so an unexpected refusal
    // shows its cause.
    const CompanionMessage message = CompanionMessage::Parse(c.body);
    ASSERT_EQ(message.type, c.type) << message.reason.toStdString();
    if (c.type == Type::Media) {
        EXPECT_EQ(message.media.URL, c.url);
        EXPECT_EQ(message.media.kind, c.kind);
    }
    if (c.type == Type::Refused) {
        EXPECT_EQ(message.reason, c.reason);
    }
    // A refusal names its cause in its own words; the message's text stays out of it.
    EXPECT_FALSE(message.reason.contains(QLatin1String("SECRET")));
}

const QByteArray LongPath(CompanionMessage::MaxUrlLength - 20, 'a');
const QByteArray LongestUrl = "https://cdn.example/" + LongPath.left(CompanionMessage::MaxUrlLength - 24) + ".mp4";

// Anything that does not parse as a JSON object is NotObject, including invalid UTF-8 and
// 100000-deep nesting. The type must be exactly the lowercase string, and unknown fields beside a
// ping are ignored.
INSTANTIATE_TEST_SUITE_P(
    Envelope, MessageParsing,
    testing::Values(Case {"ping", R"({"type":"ping"})", Type::Ping, {}},
                    Case {"ping_with_unknown_fields", R"({"type":"ping","from":{"deep":[1,2]}})", Type::Ping, {}},
                    Refused("empty", "", NotObject),
                    Refused("not_json", "ping", NotObject),
                    Refused("cut_json", R"({"type":"ping")", NotObject),
                    Refused("array", R"([{"type":"ping"}])", NotObject),
                    Refused("string", R"("ping")", NotObject),
                    Refused("invalid_utf8", "{\"type\":\"ping\",\"x\":\"\xff\xfe\"}", NotObject),
                    Refused("nested_beyond_reason", QByteArray(100000, '[') + QByteArray(100000, ']'), NotObject),
                    Refused("no_type", R"({"url":"https://cdn.example/a.mp4"})", UnknownType),
                    Refused("type_in_other_case", R"({"type":"PING"})", UnknownType),
                    Refused("type_not_a_string", R"({"type":1})", UnknownType),
                    Refused("type_in_an_array", R"({"type":["ping"]})", UnknownType),
                    Refused("unknown_type", R"({"type":"download","url":"https://cdn.example/a.mp4"})", UnknownType)),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageParsing,
    testing::Values(
        Taken("video_type", Media(Quoted("https://cdn.example/v?id=7"), R"("contentType":"video/mp4")"),
              QStringLiteral("https://cdn.example/v?id=7"), Kind::File),
        Taken("audio_type_with_parameters_in_other_case",
              Media(Quoted("https://cdn.example/v?id=7"), R"("contentType":" Audio/MPEG; charset=x")"),
              QStringLiteral("https://cdn.example/v?id=7"), Kind::File),
        Taken("hls_type", Media(Quoted("https://cdn.example/live"), R"("contentType":"application/vnd.apple.mpegurl")"),
              QStringLiteral("https://cdn.example/live"), Kind::Stream),
        Taken("hls_type_x", Media(Quoted("https://cdn.example/live"), R"("contentType":"application/x-mpegURL")"),
              QStringLiteral("https://cdn.example/live"), Kind::Stream),
        Taken("hls_audio_type", Media(Quoted("https://cdn.example/live"), R"("contentType":"audio/mpegurl")"),
              QStringLiteral("https://cdn.example/live"), Kind::Stream),
        Taken("hls_audio_type_x", Media(Quoted("https://cdn.example/live"), R"("contentType":"audio/x-mpegurl")"),
              QStringLiteral("https://cdn.example/live"), Kind::Stream),
        Taken("dash_type", Media(Quoted("https://cdn.example/live"), R"("contentType":"application/dash+xml")"),
              QStringLiteral("https://cdn.example/live"), Kind::Stream),
        Taken("hls_path_without_type", Media(Quoted("https://cdn.example/hls/Index.M3U8?token=1")),
              QStringLiteral("https://cdn.example/hls/Index.M3U8?token=1"), Kind::Stream),
        Taken("dash_path_with_a_plain_type", Media(Quoted("https://cdn.example/a.mpd"), R"("contentType":"text/plain")"),
              QStringLiteral("https://cdn.example/a.mpd"), Kind::Stream),
        Taken("marker_without_type", Media(Quoted("http://media.example/clip.FLV")), QStringLiteral("http://media.example/clip.FLV"),
              Kind::File),
        Taken("player_query_without_type", Media(Quoted("https://r1.example/videoplayback?id=1")),
              QStringLiteral("https://r1.example/videoplayback?id=1"), Kind::File),
        Refused("marker_on_a_script", Media(Quoted("https://cdn.example/player.mp4.js")), NotMedia),
        Refused("manifest_name_in_the_query_only", Media(Quoted("https://cdn.example/page?next=a.m3u8")), NotMedia),
        Refused("page_type", Media(Quoted("https://cdn.example/watch"), R"("contentType":"text/html")"), NotMedia),
        Refused("no_type_no_marker", Media(Quoted("https://cdn.example/watch")), NotMedia)),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

// The fragment is removed, while the port and percent escapes are kept. Only http or https with a
// host is taken, up to MaxUrlLength. Credentials, spaces, control characters, non-ASCII bytes and
// a port over 65535 are all refused.
INSTANTIATE_TEST_SUITE_P(
    Urls, MessageParsing,
    testing::Values(
        Taken("fragment_is_dropped", Media(Quoted("https://cdn.example/a.mp4#t=10")), QStringLiteral("https://cdn.example/a.mp4"),
              Kind::File),
        Taken("port_and_query_kept", Media(Quoted("http://127.0.0.1:8080/a.mp4?x=%20y")),
              QStringLiteral("http://127.0.0.1:8080/a.mp4?x=%20y"), Kind::File),
        Taken("longest_url", Media(Quoted(LongestUrl)), QString::fromLatin1(LongestUrl), Kind::File),
        Refused("url_one_over_the_limit", Media(Quoted(LongestUrl.left(20) + "b" + LongestUrl.mid(20))), BadUrl),
        Refused("no_url", R"({"type":"media","contentType":"video/mp4"})", BadUrl),
        Refused("url_a_number", Media("7"), BadUrl),
        Refused("url_an_object", Media(R"({"href":"https://cdn.example/a.mp4"})"), BadUrl),
        Refused("url_empty", Media(Quoted("")), BadUrl),
        Refused("ftp", Media(Quoted("ftp://cdn.example/a.mp4")), BadUrl),
        Refused("file", Media(Quoted("file:///etc/a.mp4")), BadUrl),
        Refused("javascript", Media(Quoted("javascript:alert('a.mp4')")), BadUrl),
        Refused("data", Media(Quoted("data:video/mp4;base64,AAAA")), BadUrl),
        Refused("no_host", Media(Quoted("https:///a.mp4")), BadUrl),
        Refused("relative", Media(Quoted("/a.mp4")), BadUrl),
        Refused("credentials", Media(Quoted("https://SECRET:pw@cdn.example/a.mp4")), BadUrl),
        Refused("space", Media(Quoted("https://cdn.example/a b.mp4")), BadUrl),
        Refused("crlf_smuggling", Media(Quoted(R"(https://cdn.example/a.mp4\r\nX-SECRET: 1)")), BadUrl),
        Refused("nul", Media(Quoted(R"(https://cdn.example/a.mp4\u0000.js)")), BadUrl),
        Refused("not_ascii", Media(Quoted("https://cdn.example/\xc3\xbc.mp4")), BadUrl),
        Refused("bad_port", Media(Quoted("https://cdn.example:99999/a.mp4")), BadUrl)),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

// Each Long value is one byte over its field's limit. LongType goes after "video/", so that
// content type is seven bytes over.
const QByteArray LongCookie(CompanionMessage::MaxCookieLength + 1, 'c');
const QByteArray LongAgent(CompanionMessage::MaxUserAgentLength + 1, 'u');
const QByteArray LongReferer(CompanionMessage::MaxRefererLength + 1, 'r');
const QByteArray LongType(CompanionMessage::MaxContentTypeLength + 1, 't');
// A URL that is accepted on its own, so in the header rows only the header under test can cause a
// refusal.
const QByteArray Url = Quoted("https://cdn.example/a.mp4");

// A null header counts as absent, and a tab inside a cookie is allowed. CR, LF, NUL and DEL, a
// value that is not a string, and a value over its limit are each refused with the reason of that
// field.
INSTANTIATE_TEST_SUITE_P(
    Headers, MessageParsing,
    testing::Values(
        Taken("null_headers_are_absent", Media(Url, R"("referer":null,"userAgent":null,"cookie":null,"contentType":null)"),
              QStringLiteral("https://cdn.example/a.mp4"), Kind::File),
        Taken("tab_in_a_cookie", Media(Url, R"("cookie":"a=1;\tb=2")"), QStringLiteral("https://cdn.example/a.mp4"), Kind::File),
        Taken("unknown_fields_ignored", Media(Url, R"("tabId":4,"frame":{"url":7},"cookie2":["x"])"),
              QStringLiteral("https://cdn.example/a.mp4"), Kind::File),
        Refused("referer_with_crlf", Media(Url, R"("referer":"https://page.example/\r\nCookie: SECRET=1")"), BadReferer),
        Refused("referer_a_number", Media(Url, R"("referer":1)"), BadReferer),
        Refused("referer_too_long", Media(Url, R"("referer":")" + LongReferer + '"'), BadReferer),
        Refused("user_agent_with_nul", Media(Url, R"("userAgent":"Mozilla\u0000SECRET")"), BadUserAgent),
        Refused("user_agent_with_delete", Media(Url, R"("userAgent":"Mozilla\u007f")"), BadUserAgent),
        Refused("user_agent_too_long", Media(Url, R"("userAgent":")" + LongAgent + '"'), BadUserAgent),
        Refused("cookie_with_lf", Media(Url, R"("cookie":"a=SECRET\nHost: evil")"), BadCookie),
        Refused("cookie_an_object", Media(Url, R"("cookie":{"a":"SECRET"})"), BadCookie),
        Refused("cookie_a_list", Media(Url, R"("cookie":["a=SECRET"])"), BadCookie),
        Refused("cookie_too_long", Media(Url, R"("cookie":")" + LongCookie + '"'), BadCookie),
        Refused("content_type_with_cr", Media(Url, R"("contentType":"video/mp4\r")"), BadContentType),
        Refused("content_type_too_long", Media(Url, R"("contentType":"video/)" + LongType + '"'), BadContentType),
        Refused("content_type_a_bool", Media(Url, R"("contentType":true)"), BadContentType)),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

// Header values are carried unchanged, including spaces, parentheses and the non-ASCII é in the
// cookie.
TEST(MediaMessage, CarriesTheBrowsersHeadersAsSent)
{
    const CompanionMessage message = CompanionMessage::Parse(
        R"json({"type":"media","url":"https://cdn.example/a.mp4","referer":"https://page.example/watch?v=1",)json"
        R"json("userAgent":"Mozilla/5.0 (X11; Linux x86_64)","cookie":"session=abc; théme=dark","contentType":"video/mp4"})json");
    ASSERT_EQ(message.type, Type::Media) << message.reason.toStdString();
    EXPECT_EQ(message.media.headers.Referer, QStringLiteral("https://page.example/watch?v=1"));
    EXPECT_EQ(message.media.headers.UserAgent, QStringLiteral("Mozilla/5.0 (X11; Linux x86_64)"));
    EXPECT_EQ(message.media.headers.Cookie, QStringLiteral("session=abc; théme=dark"));
}

TEST(MediaMessage, HeadersAbsentAreEmpty)
{
    // Without any header fields, the headers come out empty rather than refused.
    const CompanionMessage message = CompanionMessage::Parse(R"({"type":"media","url":"https://cdn.example/a.mp4"})");
    ASSERT_EQ(message.type, Type::Media) << message.reason.toStdString();
    EXPECT_TRUE(message.media.headers.isEmpty());
}

} // namespace
