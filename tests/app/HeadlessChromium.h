#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Debian's Chromium without a window, opening one page as a user's browser
// does: the page's stylesheet, script, pictures and media are fetched by the
// browser itself, with its own headers (a media element's Range requests
// among them), and media play without a click. It runs with a profile of its
// own, made empty for it, and ends with the object.
class HeadlessChromium {
public:
    HeadlessChromium() = default;
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // Starts the browser on the page; false when it cannot be started.
    bool Open(const QString& url);
    // The end of what the browser wrote on its standard output and error,
    // to tell why a page did nothing.
    QString Log() const;

private:
    QTemporaryDir folder_;
    QProcess process_;
};
