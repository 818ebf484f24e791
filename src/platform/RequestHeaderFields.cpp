#include "platform/RequestHeaderFields.h"

#include <QUrl>

namespace {

bool IsHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool IsDowngrade(const QUrl& from, const QUrl& to)
{
    return IsHttps(from) && !IsHttps(to);
}

// A field value may hold visible characters, spaces and tabs; anything else
// below 0x20, and DEL, is a way to forge fields or cut the request.
bool IsSendable(const QString& value)
{
    for (const QChar character : value) {
        const char16_t code = character.unicode();
        if ((code < 0x20 && code != u'\t') || code == 0x7F)
            return false;
    }
    return true;
}

void Add(QList<HeaderField>& fields, const char* name, const QString& value)
{
    if (!value.isEmpty() && IsSendable(value))
        fields.append({QByteArray(name), value.toUtf8()});
}

} // namespace

QList<HeaderField> RequestHeaderFields(const RequestHeaders& headers, const QUrl& first, const QUrl& target)
{
    QList<HeaderField> fields;
    Add(fields, "User-Agent", headers.UserAgent);
    if (!IsDowngrade(QUrl(headers.Referer), target))
        Add(fields, "Referer", headers.Referer);
    const bool sameHost = first.host().compare(target.host(), Qt::CaseInsensitive) == 0;
    if (sameHost && !IsDowngrade(first, target))
        Add(fields, "Cookie", headers.Cookie);
    return fields;
}
