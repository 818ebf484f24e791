#pragma once

#include "detect/BrowserMedia.h"

#include <QByteArrayView>
#include <QString>

// One message of the browser companion, read from its JSON body. Everything
// in it comes from a web page's reach and is checked as hostile: only an
// http or https address with a host, header values that cannot break a
// request (no control characters but tab), each field of the right JSON
// type and within its length. Unknown fields are ignored.
struct CompanionMessage {
    enum class Type { Ping, Media, Refused };

    static constexpr qsizetype MaxUrlLength = 8 * 1024;
    static constexpr qsizetype MaxRefererLength = 8 * 1024;
    static constexpr qsizetype MaxUserAgentLength = 2 * 1024;
    static constexpr qsizetype MaxCookieLength = 64 * 1024;
    static constexpr qsizetype MaxContentTypeLength = 256;

    Type type = Type::Refused;
    // Media only: the fetch, with its kind decided.
    BrowserMedia media;
    // Refused only: why, in words of its own that never quote the message.
    QString reason;

    static CompanionMessage Parse(QByteArrayView body);
};
