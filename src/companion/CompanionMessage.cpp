#include "companion/CompanionMessage.h"

#include "detect/VideoDetector.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

#include <array>
#include <optional>

namespace {

// Manifests of streams cut into segments, which only the transcoder fetches whole.
constexpr std::array<QLatin1StringView, 5> streamTypes = {
    QLatin1StringView("application/vnd.apple.mpegurl"), QLatin1StringView("application/x-mpegurl"),
    QLatin1StringView("audio/mpegurl"), QLatin1StringView("audio/x-mpegurl"), QLatin1StringView("application/dash+xml")};

CompanionMessage Refusal(const char* reason)
{
    CompanionMessage message;
    message.reason = QLatin1StringView(reason);
    return message;
}

// Printable ASCII without the space: how a browser hands out a URL, every
// other character percent-encoded and an international host in its ASCII form.
bool IsPlainUrlText(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    return true;
}

// A value that cannot end a header line or smuggle another one in.
bool IsHeaderValue(const QString& text)
{
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// The URL without its fragment, which never reaches a server, or nothing
// when it is not a plain http or https address with a host. An address that
// carries a user name or password is refused: URLs are shown and kept in
// the list, which no credential may reach.
std::optional<QString> CheckedUrl(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    if (text.isEmpty() || text.size() > CompanionMessage::MaxUrlLength || !IsPlainUrlText(text))
        return std::nullopt;
    const qsizetype fragment = text.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        text.truncate(fragment);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    if (url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return text;
}

// An optional header field: absent or null reads as empty.
bool ReadHeader(const QJsonObject& object, QLatin1StringView name, qsizetype maxLength, QString& value)
{
    const QJsonValue field = object.value(name);
    if (field.isUndefined() || field.isNull())
        return true;
    if (!field.isString())
        return false;
    value = field.toString();
    return value.size() <= maxLength && IsHeaderValue(value);
}

// The media type alone: lower case, without parameters or spaces.
QString MediaType(const QString& contentType)
{
    return contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

std::optional<BrowserMedia::Kind> KindOf(const QString& url, const QString& contentType)
{
    const QString type = MediaType(contentType);
    const QUrl parsed(url);
    const QString path = parsed.path(QUrl::FullyEncoded).toLower();
    for (const QLatin1StringView streamType : streamTypes) {
        if (type == streamType)
            return BrowserMedia::Kind::Stream;
    }
    if (path.endsWith(QLatin1String(".m3u8")) || path.endsWith(QLatin1String(".mpd")))
        return BrowserMedia::Kind::Stream;
    if (type.startsWith(QLatin1String("video/")) || type.startsWith(QLatin1String("audio/")))
        return BrowserMedia::Kind::File;
    // Otherwise the rule the capture applies to a request: a media marker,
    // and not a page's own script, style sheet or picture.
    const QByteArray target = parsed.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    const QByteArray whole = url.toLatin1();
    if (!VideoDetector::Filter(std::string_view(target.constData(), size_t(target.size())))
        && HoldsMediaMarker(std::string_view(whole.constData(), size_t(whole.size()))))
        return BrowserMedia::Kind::File;
    return std::nullopt;
}

CompanionMessage ParseMedia(const QJsonObject& object)
{
    const std::optional<QString> url = CheckedUrl(object.value(QLatin1StringView("url")));
    if (!url)
        return Refusal("the url is not an http or https address");
    CompanionMessage message;
    RequestHeaders& headers = message.media.headers;
    QString contentType;
    if (!ReadHeader(object, QLatin1StringView("referer"), CompanionMessage::MaxRefererLength, headers.Referer))
        return Refusal("the referer is not a header value");
    if (!ReadHeader(object, QLatin1StringView("userAgent"), CompanionMessage::MaxUserAgentLength, headers.UserAgent))
        return Refusal("the user agent is not a header value");
    if (!ReadHeader(object, QLatin1StringView("cookie"), CompanionMessage::MaxCookieLength, headers.Cookie))
        return Refusal("the cookie is not a header value");
    if (!ReadHeader(object, QLatin1StringView("contentType"), CompanionMessage::MaxContentTypeLength, contentType))
        return Refusal("the content type is not a header value");
    const std::optional<BrowserMedia::Kind> kind = KindOf(*url, contentType);
    if (!kind)
        return Refusal("not a media file");
    message.type = CompanionMessage::Type::Media;
    message.media.URL = *url;
    message.media.kind = *kind;
    return message;
}

} // namespace

CompanionMessage CompanionMessage::Parse(QByteArrayView body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Refusal("the message is not a JSON object");
    const QJsonObject object = document.object();
    const QJsonValue type = object.value(QLatin1StringView("type"));
    if (type == QJsonValue(QLatin1StringView("ping"))) {
        CompanionMessage message;
        message.type = Type::Ping;
        return message;
    }
    if (type == QJsonValue(QLatin1StringView("media")))
        return ParseMedia(object);
    return Refusal("unknown message type");
}
