/*
 * Runs a private Xvfb server and programs against its display. Start launches Xvfb on successive
 * display numbers until one is still running after 700 ms, and keeps that number. The destructor
 * stops the server.
 */
#include "support/Xvfb.h"

#include <unistd.h>

bool Xvfb::Start()
{
    // Numbers start from this process's id. For example, pid 1234 gives 90 + 34 = 124, and the
    // loop goes up to 199, stopping once display_ is set.
    for (int number = 90 + getpid() % 50; number < 200 && display_.isEmpty(); ++number) {
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        // If Xvfb fails to start at all, no later number is tried.
        if (!server_.waitForStarted(5000))
            return false;
        // A display in use makes it end at once.
        if (!server_.waitForFinished(700))
            display_ = QStringLiteral(":%1").arg(number);
    }
    return !display_.isEmpty();
}

Xvfb::~Xvfb()
{
    server_.terminate();
    server_.waitForFinished(5000);
}

ToolRun RunOnDisplay(const QString& display, const QString& program, const QStringList& arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // On a timeout or crash this returns the default ToolRun: exit code -1 and empty output.
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit)
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()).trimmed()};
}
