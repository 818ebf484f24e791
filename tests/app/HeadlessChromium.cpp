#include "HeadlessChromium.h"

#include "DevToolsPipe.h"
#include "EndProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

#include <unistd.h>

namespace {

constexpr qsizetype LogTail = 3000;

// Waits for the last process of the group to end, and kills what is left
// after the grace time.
void AwaitGroup(pid_t group, int graceMilliseconds)
{
    const QDeadlineTimer deadline(graceMilliseconds);
    while (::kill(-group, 0) == 0 && !deadline.hasExpired())
        QThread::msleep(50);
    ::kill(-group, SIGKILL);
}

} // namespace

bool HeadlessChromium::Open(const QString& url, const QStringList& switches, DevToolsPipe* devTools)
{
    const QString log = LogFile();
    process_.setStandardOutputFile(log);
    process_.setStandardErrorFile(log, QIODevice::Append);
    // A group of its own holds the browser's helper processes too.
    process_.setChildProcessModifier([devTools] {
        ::setpgid(0, 0);
        if (devTools)
            devTools->AttachChild();
    });
    // No sandbox: the tests run as root, where Chromium refuses it. The
    // network switches keep the browser from reaching for its maker's
    // services, which a network of the test's own does not have.
    QStringList arguments {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--autoplay-policy=no-user-gesture-required"), QStringLiteral("--mute-audio"),
                           QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                           QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                           QStringLiteral("--disable-quic"), QStringLiteral("--user-data-dir=") + ProfileFolder()};
    arguments += switches;
    if (devTools)
        arguments += QStringLiteral("--remote-debugging-pipe");
    process_.start(QStringLiteral("chromium"), arguments + QStringList {url});
    const bool started = process_.waitForStarted(10000);
    if (devTools)
        devTools->ChildStarted();
    return started;
}

QString HeadlessChromium::ProfileFolder() const
{
    return folder_.filePath(QStringLiteral("profile"));
}

QString HeadlessChromium::LogFile() const
{
    return folder_.filePath(QStringLiteral("chromium.log"));
}

QString HeadlessChromium::Log() const
{
    QFile file(LogFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll().right(LogTail));
}

// Asked to end, the browser ends its helper processes with it; they may
// still write in the profile for a moment after it has gone.
HeadlessChromium::~HeadlessChromium()
{
    const qint64 group = process_.processId();
    EndProcess(process_, 10000);
    if (group > 0)
        AwaitGroup(pid_t(group), 10000);
}
