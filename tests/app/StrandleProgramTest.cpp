// The strandle program as a user starts it: one copy at a time, and under a
// real X server (Xvfb) capture, the offer window of a detected file and the
// close button.
#include "EndProcess.h"
#include "ProgramOnDisplay.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    EndProcess(first, 5000);
}

// The program under a real X server, on the test's own loopback.
class StrandleProgramUnderX : public ProgramOnDisplay {
protected:
    StrandleProgramUnderX()
        : ProgramOnDisplay({QStringLiteral("curl")}, QStringLiteral("program"))
    {
    }
};

TEST_F(StrandleProgramUnderX, OffersADetectedFileAndClosesFromItsCloseButton)
{
    ASSERT_TRUE(nginx_.Start()) << nginx_.error().toStdString();
    nginx_.AddFile(QStringLiteral("media/clip.flv"), 300'000);
    ASSERT_TRUE(StartProgram()) << log_.toStdString();

    // The detection shows the file's offer window beside the main window.
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                        nginx_.Url(QStringLiteral("/media/clip.flv"))});
    ASSERT_TRUE(curl.waitForFinished(10000));
    ASSERT_FALSE(WaitForWindowOfSize(OfferWindowSize).isEmpty())
        << "no offer window for the detected file; " << log_.toStdString();
    EXPECT_FALSE(VisibleWindowOfSize(MainWindowSize).isEmpty());

    // The close button ends the program (nothing is queued: it does not ask).
    CloseProgram(false);
}

} // namespace
