#pragma once

#include "platform/RequestHeaders.h"

#include <QByteArray>
#include <QList>

class QUrl;

struct HeaderField {
    QByteArray name;
    QByteArray value;
};

// The fields a fetch of target sends from the headers the browser sent for
// first, the URL a chain of redirects starts at. The User-Agent goes
// everywhere. The Cookie belongs to first's host, as a browser keeps cookies
// per host: it goes to no other host, and never from https down to plain
// http, where anyone on the way can read it. Nor does a Referer of an https
// page, as browsers do. A value that holds a control character (a CR or LF
// would end the field and start another one) is not sent at all, whatever
// checked it before: these values come from another program.
QList<HeaderField> RequestHeaderFields(const RequestHeaders& headers, const QUrl& first, const QUrl& target);
