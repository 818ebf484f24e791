#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Chromium's DevTools protocol over the pipe the browser is given with
// --remote-debugging-pipe: commands go to the browser on its descriptor 3,
// answers and events come back on its descriptor 4, each one JSON text
// ended by a NUL. A test opens pages with it, extension pages among them,
// and runs script in them as the page's own.
class DevToolsPipe {
public:
    DevToolsPipe();
    ~DevToolsPipe();
    DevToolsPipe(const DevToolsPipe&) = delete;
    DevToolsPipe& operator=(const DevToolsPipe&) = delete;

    // Between fork and exec, in the browser's process: puts the browser's
    // ends of the two pipes at descriptors 3 and 4. Only calls that are safe
    // there (fcntl, dup2).
    void AttachChild() const;
    // Once the browser has started: this process lets go of the browser's ends,
    // so that its end shows as the end of the pipe.
    void ChildStarted();

    // Sends a command (to a page's session when one is named) and waits for
    // its answer: the "result" object, or an empty object with error() set.
    QJsonObject Call(const QString& method, const QJsonObject& params = {}, const QString& session = {},
                     int milliseconds = 20000);
    // Opens a page in a new tab and returns the session that speaks to it;
    // empty on failure.
    QString OpenPage(const QString& url);
    // Runs the expression in the page (a promise is waited for) and returns
    // its value; undefined with error() set when it threw or could not run.
    QJsonValue Evaluate(const QString& session, const QString& expression, int milliseconds = 20000);

    const QString& error() const { return error_; }

private:
    bool write(const QByteArray& message);
    // The next whole message, waiting until the deadline.
    bool read(QByteArray& message, int milliseconds);

    int toBrowser_[2] = {-1, -1};
    int fromBrowser_[2] = {-1, -1};
    QByteArray pending_;
    int nextId_ = 1;
    QString error_;
};
