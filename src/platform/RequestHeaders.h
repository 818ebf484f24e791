#pragma once

#include <QString>

// Headers a browser sent with a request, which a fetch of the same URL may
// need to be let in. They come from the browser companion and belong to one
// job: they live in memory only, and are never logged, shown or written.
struct RequestHeaders {
    QString Referer;
    QString UserAgent;
    // Only when the user allowed the companion to pass it on.
    QString Cookie;

    bool isEmpty() const { return Referer.isEmpty() && UserAgent.isEmpty() && Cookie.isEmpty(); }
};
