#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class DevToolsPipe;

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
    // switches are more of Chromium's own (an extension to load); with a
    // DevTools pipe, the browser answers that protocol on it.
    bool Open(const QString& url, const QStringList& switches = {}, DevToolsPipe* devTools = nullptr);
    // The browser's profile folder: what is laid there before Open is the
    // profile's from its start.
    QString ProfileFolder() const;
    // The whole of what the browser, and the programs it started, wrote on
    // their standard output and error.
    QString LogFile() const;
    // The end of what the browser wrote on its standard output and error,
    // to tell why a page did nothing.
    QString Log() const;

private:
    QTemporaryDir folder_;
    QProcess process_;
};
