/*
 * Speaks the DevTools protocol with a child browser over two pipes, ending each JSON message with
 * a NUL. The constructor makes both pipes close-on-exec. In the child, AttachChild copies the
 * browser's ends onto descriptors 3 and 4; afterwards ChildStarted closes those ends in this
 * process. Call writes a command with a fresh id and reads messages until the one carrying that id
 * arrives, and OpenPage and Evaluate are built on it. Bytes read past a NUL wait in pending_ for
 * the next read, and the failures record their reason in error_.
 */
#include "DevToolsPipe.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Where the browser's ends wait before they move to 3 and 4, above any
// descriptor those moves could overwrite.
constexpr int AboveTheTargets = 10;

// Setting the end to -1 makes a second close a no-op, so the destructor can run over ends that
// ChildStarted already closed.
void CloseEnd(int& end)
{
    if (end >= 0)
        ::close(end);
    end = -1;
}

} // namespace

DevToolsPipe::DevToolsPipe()
{
    // A browser that has gone makes a write fail instead of ending the test.
    ::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(toBrowser_, O_CLOEXEC) != 0 || ::pipe2(fromBrowser_, O_CLOEXEC) != 0)
        error_ = QStringLiteral("cannot make the DevTools pipes");
}

DevToolsPipe::~DevToolsPipe()
{
    for (int* end : {&toBrowser_[0], &toBrowser_[1], &fromBrowser_[0], &fromBrowser_[1]})
        CloseEnd(*end);
}

void DevToolsPipe::AttachChild() const
{
    // The copies go to 10 or above first: if fromBrowser_[1] were 3, moving commands straight onto
    // 3 would close it before it reached 4.
    const int commands = ::fcntl(toBrowser_[0], F_DUPFD_CLOEXEC, AboveTheTargets);
    const int answers = ::fcntl(fromBrowser_[1], F_DUPFD_CLOEXEC, AboveTheTargets);
    // dup2 clears close-on-exec on the copies: they alone reach the browser.
    ::dup2(commands, 3);
    ::dup2(answers, 4);
}

void DevToolsPipe::ChildStarted()
{
    // If this process kept its write end of fromBrowser_, read would never see end of file after
    // the browser exits, only a timeout.
    CloseEnd(toBrowser_[0]);
    CloseEnd(fromBrowser_[1]);
}

bool DevToolsPipe::write(const QByteArray& message)
{
    const QByteArray framed = message + '\0';
    qsizetype written = 0;
    while (written < framed.size()) {
        // A write may take only part of the buffer, so the loop resumes at the written offset
        // until the closing NUL is sent too.
        const ssize_t now = ::write(toBrowser_[1], framed.constData() + written, size_t(framed.size() - written));
        if (now < 0 && errno == EINTR)
            continue;
        // Because SIGPIPE is ignored, a closed reader shows up here as a failed write.
        if (now <= 0) {
            error_ = QStringLiteral("the browser's DevTools pipe is closed");
            return false;
        }
        written += now;
    }
    return true;
}

bool DevToolsPipe::read(QByteArray& message, int milliseconds)
{
    // One deadline covers every poll, so a message that arrives in many chunks still cannot
    // stretch the wait past milliseconds.
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        // A message already buffered by an earlier read is returned without polling.
        const qsizetype end = pending_.indexOf('\0');
        if (end >= 0) {
            message = pending_.left(end);
            pending_.remove(0, end + 1);
            return true;
        }
        pollfd readable {fromBrowser_[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the remaining time ran out.
        if (ready <= 0) {
            error_ = QStringLiteral("the browser did not answer on its DevTools pipe in time");
            return false;
        }
        char chunk[65536];
        const ssize_t got = ::read(fromBrowser_[0], chunk, sizeof chunk);
        // Zero bytes means end of file, which needs every write end closed.
        if (got <= 0) {
            error_ = QStringLiteral("the browser closed its DevTools pipe");
            return false;
        }
        pending_.append(chunk, got);
    }
}

QJsonObject DevToolsPipe::Call(const QString& method, const QJsonObject& params, const QString& session,
                               int milliseconds)
{
    // Ids start at 1, so event messages without an id read as 0 and never match.
    const int id = nextId_++;
    QJsonObject command {{QStringLiteral("id"), id}, {QStringLiteral("method"), method},
                         {QStringLiteral("params"), params}};
    if (!session.isEmpty())
        command.insert(QStringLiteral("sessionId"), session);
    if (!write(QJsonDocument(command).toJson(QJsonDocument::Compact)))
        return {};
    const QDeadlineTimer deadline(milliseconds);
    QByteArray message;
    // Events of the pages come in between; only this command's answer counts.
    while (read(message, int(deadline.remainingTime()))) {
        const QJsonObject answer = QJsonDocument::fromJson(message).object();
        if (answer.value(QStringLiteral("id")).toInt() != id)
            continue;
        if (answer.contains(QStringLiteral("error"))) {
            error_ = method + QStringLiteral(": ")
                + QString::fromUtf8(QJsonDocument(answer.value(QStringLiteral("error")).toObject()).toJson());
            return {};
        }
        return answer.value(QStringLiteral("result")).toObject();
    }
    // Here read has already set error_.
    return {};
}

QString DevToolsPipe::OpenPage(const QString& url)
{
    const QString target = Call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), url}})
                               .value(QStringLiteral("targetId"))
                               .toString();
    if (target.isEmpty())
        return {};
    // With flatten, the page's messages travel on this same pipe tagged with the sessionId that
    // Call adds.
    return Call(QStringLiteral("Target.attachToTarget"),
                {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}})
        .value(QStringLiteral("sessionId"))
        .toString();
}

QJsonValue DevToolsPipe::Evaluate(const QString& session, const QString& expression, int milliseconds)
{
    const QJsonObject result = Call(QStringLiteral("Runtime.evaluate"),
                                    {{QStringLiteral("expression"), expression},
                                     {QStringLiteral("awaitPromise"), true},
                                     {QStringLiteral("returnByValue"), true}},
                                    session, milliseconds);
    // A script that threw still answers with a result, carrying exceptionDetails.
    if (result.contains(QStringLiteral("exceptionDetails"))) {
        error_ = QString::fromUtf8(QJsonDocument(result.value(QStringLiteral("exceptionDetails")).toObject()).toJson());
        return QJsonValue::Undefined;
    }
    // Because of returnByValue, value holds the result as JSON.
    return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}
