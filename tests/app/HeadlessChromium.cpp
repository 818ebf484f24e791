#include "HeadlessChromium.h"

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

bool HeadlessChromium::Open(const QString& url)
{
    const QString log = folder_.filePath(QStringLiteral("chromium.log"));
    process_.setStandardOutputFile(log);
    process_.setStandardErrorFile(log, QIODevice::Append);
    // A group of its own holds the browser's helper processes too.
    process_.setChildProcessModifier([] { ::setpgid(0, 0); });
    // No sandbox: the tests run as root, where Chromium refuses it. The
    // network switches keep the browser from reaching for its maker's
    // services, which a network of the test's own does not have.
    process_.start(QStringLiteral("chromium"),
                   {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                    QStringLiteral("--autoplay-policy=no-user-gesture-required"), QStringLiteral("--mute-audio"),
                    QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                    QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                    QStringLiteral("--disable-quic"),
                    QStringLiteral("--user-data-dir=") + folder_.filePath(QStringLiteral("profile")), url});
    return process_.waitForStarted(10000);
}

QString HeadlessChromium::Log() const
{
    QFile file(folder_.filePath(QStringLiteral("chromium.log")));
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
