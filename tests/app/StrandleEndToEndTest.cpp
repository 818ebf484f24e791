// The road of a detected file as a user meets it, with the real program under
// a real X server (Xvfb) capturing on loopback: the offer window comes up,
// Start puts the file into the download list and the save folder, and the
// list shows finished, failed, downloading and waiting rows side by side
// until the user closes the program. Each step leaves a screenshot in the
// folder the log names (STRANDLE_SCREENSHOTS, or screenshots in the build
// tree).
#include "support/Loopback.h"
#include "support/NginxServer.h"
#include "support/Xvfb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString Program = QStringLiteral(STRANDLE_BIN_DIR "/strandle");
// Where the program saves by default: Download beside it.
const QString SaveFolder = QStringLiteral(STRANDLE_BIN_DIR "/Download");

// The windows as the program lays them out: the main window with its close
// button at the top right, and the offer window (frmDownload) with its Start
// button CmdStartDownload of 96 x 35 pixels placed at (216, 208).
const QString MainWindowSize = QStringLiteral("600x400");
const QString OfferWindowSize = QStringLiteral("445x250");
const QPoint CloseButton(589, 10);
const QPoint StartButton(216 + 96 / 2, 208 + 35 / 2);

constexpr int WindowTimeout = 20000;
constexpr int StatusTimeout = 20000;

// The slow folder's pace: its files of more than a megabyte take a minute,
// far longer than the test needs to show them downloading.
constexpr int SlowBytesPerSecond = 20 * 1024;

// Moves this process, and so every program it starts, onto a network of its
// own whose loopback nobody else uses: the capture sees only this test's
// requests, and programs capturing on the machine's loopback do not see
// them. False where new networks are not allowed (a container without the
// right); the machine's loopback serves then, as it does for the other
// capture tests.
bool UsePrivateLoopback(std::string& error)
{
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    // A new network's loopback is down until someone brings it up.
    const Loopback::Descriptor control(socket(AF_INET, SOCK_DGRAM, 0));
    ifreq request {};
    std::snprintf(request.ifr_name, IFNAMSIZ, "lo");
    if (control.get() < 0 || ioctl(control.get(), SIOCGIFFLAGS, &request) != 0) {
        error = "cannot read the private loopback's flags";
        return true;
    }
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    if (ioctl(control.get(), SIOCSIFFLAGS, &request) != 0)
        error = "cannot bring the private loopback up";
    return true;
}

QString ScreenshotFolder()
{
    const QString chosen = qEnvironmentVariable("STRANDLE_SCREENSHOTS");
    return chosen.isEmpty() ? QStringLiteral(STRANDLE_SCREENSHOT_DIR) : chosen;
}

class StrandleEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "capture on loopback needs root here";
        for (const char* tool : {"Xvfb", "xdotool", "curl", "import"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/setup.sh test installs it)";
        std::string error;
        if (!UsePrivateLoopback(error))
            std::cout << "capturing on the machine's loopback: this process may not have a network of its own\n";
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_TRUE(x_.Start());
        nginx_.LimitRate(QStringLiteral("slow"), SlowBytesPerSecond);
        ASSERT_TRUE(nginx_.Start()) << nginx_.error().toStdString();
        ASSERT_TRUE(QDir().mkpath(ScreenshotFolder()));
        std::cout << "screenshots: " << QDir(ScreenshotFolder()).absolutePath().toStdString() << std::endl;
    }

    void TearDown() override
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.terminate();
            if (!program_.waitForFinished(5000))
                program_.kill();
            program_.waitForFinished(5000);
        }
        for (const QString& name : std::as_const(savedNames_))
            QFile::remove(SavedFile(name));
    }

    // A file served at /path; the program saves it under its file name, which
    // no earlier run may have left in the save folder (Start would ask).
    QByteArray Serve(const QString& path, qint64 size)
    {
        const QString name = QFileInfo(path).fileName();
        savedNames_.append(name);
        QFile::remove(SavedFile(name));
        return nginx_.AddFile(path, size, uint32_t(savedNames_.size()));
    }

    static QString SavedFile(const QString& name) { return SaveFolder + QLatin1Char('/') + name; }

    // The program, on the test's display, capturing on loopback.
    bool StartProgram()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), x_.Display());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        program_.setProcessEnvironment(environment);
        program_.start(Program, {QStringLiteral("--interface"), QStringLiteral("lo")});
        return program_.waitForStarted(5000) && WaitForMessage(QStringLiteral("strandle: Capturing on lo (127.0.0.1)"));
    }

    // A player's first read of a served file: the request the capture sees.
    bool Request(const QString& path)
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sf"), QStringLiteral("-r"), QStringLiteral("0-1023"),
                                            QStringLiteral("-o"), QStringLiteral("/dev/null"), nginx_.Url(path)});
        return curl.waitForFinished(10000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    }

    // Polls the condition while collecting what the program writes on stderr.
    bool WaitFor(const std::function<bool()>& condition, int milliseconds)
    {
        const QDeadlineTimer deadline(milliseconds);
        for (;;) {
            log_ += QString::fromUtf8(program_.readAllStandardError());
            if (condition())
                return true;
            if (deadline.hasExpired())
                return false;
            QTest::qWait(100);
        }
    }

    bool WaitForMessage(const QString& text, int milliseconds = StatusTimeout)
    {
        return WaitFor([&] { return log_.contains(text); }, milliseconds);
    }

    // "strandle: NAME: STATUS", one line of the program's stderr.
    bool WaitForStatus(const QString& name, const QString& status, int milliseconds = StatusTimeout)
    {
        return WaitForMessage(StatusLine(name, status), milliseconds);
    }

    static QString StatusLine(const QString& name, const QString& status)
    {
        return QStringLiteral("strandle: %1: %2\n").arg(name, status);
    }

    ToolRun XDoTool(const QStringList& arguments) { return RunOnDisplay(x_.Display(), QStringLiteral("xdotool"), arguments); }

    // The program's windows that are mapped (all are called Strandle).
    QStringList VisibleWindows()
    {
        return XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("^Strandle$")})
            .output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString Geometry(const QString& window)
    {
        const QString answer = XDoTool({QStringLiteral("getwindowgeometry"), window}).output;
        const qsizetype at = answer.indexOf(QLatin1String("Geometry: "));
        return at < 0 ? QString() : answer.mid(at + 10).trimmed();
    }

    // The mapped window of that size, or the empty text.
    QString VisibleWindowOfSize(const QString& size)
    {
        for (const QString& window : VisibleWindows())
            if (Geometry(window) == size)
                return window;
        return {};
    }

    // The mapped window that is neither the main window nor an offer.
    QString OtherVisibleWindow()
    {
        for (const QString& window : VisibleWindows()) {
            const QString size = Geometry(window);
            if (size != MainWindowSize && size != OfferWindowSize)
                return window;
        }
        return {};
    }

    QString WaitForWindowOfSize(const QString& size)
    {
        QString window;
        WaitFor([&] { return !(window = VisibleWindowOfSize(size)).isEmpty(); }, WindowTimeout);
        return window;
    }

    bool WaitUntilUnmapped(const QString& window)
    {
        return WaitFor([&] { return !VisibleWindows().contains(window); }, WindowTimeout);
    }

    // Clicks at a point of a window as a hand does, arriving from a little
    // to its left: a press where the last one was, moments later, would make
    // the second half of a double click, and the offers come up one after
    // another at the same place.
    bool Click(const QString& window, QPoint at)
    {
        const QPoint before = at - QPoint(10, 0);
        const auto move = [&](QPoint to) {
            return QStringList {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(to.x()),
                                QString::number(to.y())};
        };
        return XDoTool(move(before)).exitCode == 0
            && XDoTool(move(at) << QStringLiteral("click") << QStringLiteral("1")).exitCode == 0;
    }

    // The whole screen as a PNG named after the step.
    bool Screenshot(const QString& step)
    {
        const QString file = ScreenshotFolder() + QStringLiteral("/end-to-end-%1.png").arg(step);
        QFile::remove(file);
        const ToolRun run = RunOnDisplay(x_.Display(), QStringLiteral("import"),
                                         {QStringLiteral("-window"), QStringLiteral("root"), file});
        std::cout << "screenshot " << step.toStdString() << ": " << file.toStdString() << std::endl;
        return run.exitCode == 0 && QFileInfo(file).size() > 0;
    }

    // Asks for the file, waits for its offer (a mapped window of the offer's
    // size), lets beforeStart act while the offer is up, presses Start, and
    // waits for the offer to go and for the row to read the status.
    void OfferAndStart(const QString& path, const QString& status, const std::function<void()>& beforeStart = {})
    {
        const QString name = QFileInfo(path).fileName();
        ASSERT_TRUE(Request(path)) << path.toStdString();
        const QString offer = WaitForWindowOfSize(OfferWindowSize);
        ASSERT_FALSE(offer.isEmpty()) << "no offer window for " << name.toStdString() << "; " << log_.toStdString();
        if (beforeStart)
            beforeStart();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Click(offer, StartButton));
        ASSERT_TRUE(WaitUntilUnmapped(offer)) << "Start left the offer of " << name.toStdString() << " open";
        ASSERT_TRUE(WaitForStatus(name, status)) << log_.toStdString();
    }

    // Closes the program from its close button, answering Yes when it asks.
    void CloseProgram(bool expectQuestion)
    {
        const QString main = VisibleWindowOfSize(MainWindowSize);
        ASSERT_FALSE(main.isEmpty());
        ASSERT_TRUE(Click(main, CloseButton));
        if (expectQuestion) {
            QString question;
            ASSERT_TRUE(WaitFor([&] { return !(question = OtherVisibleWindow()).isEmpty(); }, WindowTimeout))
                << "closing with jobs running did not ask; " << log_.toStdString();
            EXPECT_TRUE(Screenshot(QStringLiteral("4-exit-question")));
            // Yes is the question's default button; with no window manager
            // the box has the keyboard once it is given the focus.
            const QStringList pressEnter = {QStringLiteral("windowfocus"), question, QStringLiteral("key"),
                                            QStringLiteral("Return")};
            ASSERT_EQ(XDoTool(pressEnter).exitCode, 0);
        }
        ASSERT_TRUE(program_.waitForFinished(15000)) << "the program did not end; " << log_.toStdString();
        log_ += QString::fromUtf8(program_.readAllStandardError());
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_.exitCode(), 0);
    }

    Xvfb x_;
    NginxServer nginx_;
    QTemporaryDir runtime_;
    QProcess program_;
    QString log_;
    QStringList savedNames_;
};

TEST_F(StrandleEndToEnd, ADetectedFileIsOfferedStartedAndSavedByteForByte)
{
    const QByteArray served = Serve(QStringLiteral("media/clip01.flv"), 300'000);
    ASSERT_TRUE(StartProgram()) << log_.toStdString();

    // The offer comes up beside the main window; Start closes it and the
    // file becomes a row that connects.
    ASSERT_NO_FATAL_FAILURE(OfferAndStart(QStringLiteral("/media/clip01.flv"), QStringLiteral("Connectting..."), [this] {
        EXPECT_FALSE(VisibleWindowOfSize(MainWindowSize).isEmpty());
        EXPECT_TRUE(Screenshot(QStringLiteral("1-offer")));
    }));
    // 300000 bytes are 0.286 MB.
    ASSERT_TRUE(WaitForStatus(QStringLiteral("clip01.flv"), QStringLiteral("Finished!  0.29MB"))) << log_.toStdString();

    QFile saved(SavedFile(QStringLiteral("clip01.flv")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
    EXPECT_TRUE(saved.readAll() == served) << "the saved file differs from the served one";
    EXPECT_TRUE(Screenshot(QStringLiteral("2-finished")));

    // Nothing is queued or transferring: the program ends without asking.
    CloseProgram(false);
}

TEST_F(StrandleEndToEnd, TheListShowsFinishedFailedDownloadingAndWaitingRowsAtOnce)
{
    // Eight files of distinct sizes, each offered in turn: one that comes
    // whole, one that is gone when Start is pressed, and six slow ones for
    // five places.
    Serve(QStringLiteral("media/clip02.flv"), 320'000);
    Serve(QStringLiteral("media/gone.flv"), 270'000);
    const QStringList slow = {QStringLiteral("slow1.flv"), QStringLiteral("slow2.flv"), QStringLiteral("slow3.flv"),
                              QStringLiteral("slow4.flv"), QStringLiteral("slow5.flv"), QStringLiteral("slow6.flv")};
    QList<qint64> slowSizes;
    for (const QString& name : slow)
        slowSizes.append(Serve(QStringLiteral("slow/") + name, 1'200'000 + 10'000 * slowSizes.size()).size());
    ASSERT_TRUE(StartProgram()) << log_.toStdString();

    ASSERT_NO_FATAL_FAILURE(OfferAndStart(QStringLiteral("/media/clip02.flv"), QStringLiteral("Connectting...")));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("clip02.flv"), QStringLiteral("Finished!  0.31MB"))) << log_.toStdString();

    ASSERT_NO_FATAL_FAILURE(OfferAndStart(QStringLiteral("/media/gone.flv"), QStringLiteral("Connectting..."), [this] {
        ASSERT_TRUE(QFile::remove(nginx_.Root() + QStringLiteral("/media/gone.flv")));
    }));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("gone.flv"), QStringLiteral("Failed! The server answered 404 Not Found")))
        << log_.toStdString();

    for (qsizetype index = 0; index < slow.size(); ++index) {
        const bool placeFree = index < 5;
        ASSERT_NO_FATAL_FAILURE(OfferAndStart(QStringLiteral("/slow/") + slow[index],
                                              placeFree ? QStringLiteral("Connectting...") : QStringLiteral("Waitting...")));
    }
    // The rows read "Downloading" from their first few percent on; the
    // bodies go to disk as they come.
    const auto downloading = [&] {
        for (qsizetype index = 0; index < 5; ++index)
            if (QFileInfo(SavedFile(slow[index])).size() < slowSizes[index] / 20)
                return false;
        return true;
    };
    ASSERT_TRUE(WaitFor(downloading, 60000)) << log_.toStdString();
    for (const QString& name : slow)
        ASSERT_FALSE(log_.contains(StatusLine(name, QStringLiteral("Finished!")).chopped(1)))
            << "a slow file finished before the list was looked at; " << log_.toStdString();
    EXPECT_TRUE(Screenshot(QStringLiteral("3-list")));

    ASSERT_NO_FATAL_FAILURE(CloseProgram(true));
    // The exit stops the transfers and keeps what they received; the waiting
    // file never starts, not even as places free.
    for (qsizetype index = 0; index < 5; ++index) {
        EXPECT_TRUE(log_.contains(StatusLine(slow[index], QStringLiteral("Cancelled!")))) << log_.toStdString();
        const qint64 kept = QFileInfo(SavedFile(slow[index])).size();
        EXPECT_GT(kept, 0) << slow[index].toStdString();
        EXPECT_LT(kept, slowSizes[index]) << slow[index].toStdString();
    }
    EXPECT_FALSE(log_.contains(StatusLine(slow[5], QStringLiteral("Connectting...")))) << log_.toStdString();
    EXPECT_FALSE(QFileInfo::exists(SavedFile(slow[5])));
}

} // namespace
