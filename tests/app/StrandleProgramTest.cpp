// The strandle program as a user starts it: one copy at a time, and under a
// real X server (Xvfb) capture, the offer window of a detected file and the
// close button.
#include "support/NginxServer.h"
#include "support/Xvfb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString Program = QStringLiteral(STRANDLE_BIN_DIR "/strandle");

// Waits until the process has written text on stderr (kept in log).
bool WaitForMessage(QProcess& process, QString& log, const QString& text, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!log.contains(text) && clock.elapsed() < milliseconds) {
        process.waitForReadyRead(100);
        log += QString::fromUtf8(process.readAllStandardError());
        if (process.state() == QProcess::NotRunning)
            break;
    }
    return log.contains(text);
}

void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

QProcessEnvironment Offscreen(const QString& runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

TEST(StrandleProgram, ASecondCopyEndsAtOnceAndSilently)
{
    QTemporaryDir runtime;
    QProcess first;
    first.setProcessEnvironment(Offscreen(runtime.path()));
    first.start(Program, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    QString log;
    // The window has loaded once it tells how capture is doing.
    ASSERT_TRUE(WaitForMessage(first, log, QStringLiteral("strandle: Captur"), 10000)) << log.toStdString();

    QProcess second;
    second.setProcessEnvironment(Offscreen(runtime.path()));
    second.start(Program, {});
    ASSERT_TRUE(second.waitForFinished(5000)) << "the second copy did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);
    Stop(first);
}

// xdotool's answer, without the final line break.
QString XDoTool(const QString& display, const QStringList& arguments)
{
    return RunOnDisplay(display, QStringLiteral("xdotool"), arguments).output;
}

TEST(StrandleProgram, UnderXOffersADetectedFileAndClosesFromItsCloseButton)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "capture on loopback needs root here";
    for (const char* tool : {"Xvfb", "xdotool", "curl"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup.sh test installs it)";
    Xvfb x;
    ASSERT_TRUE(x.Start());
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start()) << nginx.error().toStdString();
    nginx.AddFile(QStringLiteral("media/clip.flv"), 300'000);

    QTemporaryDir runtime;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), x.Display());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    program.setProcessEnvironment(environment);
    program.start(Program, {QStringLiteral("--interface"), QStringLiteral("lo")});
    QString log;
    ASSERT_TRUE(WaitForMessage(program, log, QStringLiteral("strandle: Capturing on lo (127.0.0.1)"), 15000)) << log.toStdString();

    // The detection shows the file's offer window beside the main window.
    const QString url = nginx.Url(QStringLiteral("/media/clip.flv"));
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), url});
    ASSERT_TRUE(curl.waitForFinished(10000));
    QStringList windows;
    QElapsedTimer clock;
    clock.start();
    while (windows.size() < 2 && clock.elapsed() < 10000) {
        QTest::qWait(100);
        windows = XDoTool(x.Display(), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                        QStringLiteral("^Strandle$")})
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    ASSERT_EQ(windows.size(), 2) << "no offer window for the detected file; " << log.toStdString();

    // The close button sits at the top right corner of the main window, the
    // one of 600 x 400 pixels.
    QString window;
    for (const QString& candidate : windows)
        if (XDoTool(x.Display(), {QStringLiteral("getwindowgeometry"), candidate}).contains(QLatin1String("Geometry: 600x400")))
            window = candidate;
    ASSERT_FALSE(window.isEmpty());
    XDoTool(x.Display(), {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("589"),
                          QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(program.waitForFinished(10000)) << "the close button did not end the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    Stop(program);
}

} // namespace
