/*
 * Runs the real program under an Xvfb display for gtest fixtures. SetUp skips without root or a
 * needed tool, moves this process onto a network of its own with its loopback brought up, then
 * starts Xvfb, so the X server and the program both live in that network. StartProgram launches
 * the binary on that display with a temporary runtime folder and waits for its capture line.
 * WaitFor is the single polling loop behind every wait: each round appends the program's stderr to
 * log_, so message waits and window waits all see the latest output. Windows are xdotool's decimal
 * ids, found by class name and compared by size, and TearDown ends the program and deletes the
 * files ExpectSavedFile registered.
 */
#include "ProgramOnDisplay.h"

#include "EndProcess.h"
#include "support/Loopback.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <string>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both paths come from the build; SavedFile joins a name onto SaveFolder.
const QString Program = QStringLiteral(STRANDLE_BIN_DIR "/strandle");
const QString SaveFolder = QStringLiteral(STRANDLE_BIN_DIR "/Download");

// The main window's close button, at its top right.
constexpr QPoint CloseButton(589, 10);

// Moves this process, and so every program it starts, onto a network of its
// own whose loopback nobody else uses: the capture sees only this test's
// requests, and programs capturing on the machine's loopback do not see
// them. False where new networks are not allowed (a container without the
// right); the machine's loopback serves then, as it does for the other
// capture tests.
bool UsePrivateLoopback(std::string& error)
{
    // A false return carries no error text, so SetUp only prints a note and carries on with the
    // machine's loopback.
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    // A new network's loopback is down until someone brings it up.
    const Loopback::Descriptor control(socket(AF_INET, SOCK_DGRAM, 0));
    // The request starts zeroed, and snprintf bounded by IFNAMSIZ leaves the name terminated.
    ifreq request {};
    std::snprintf(request.ifr_name, IFNAMSIZ, "lo");
    // Once unshare has succeeded there is no going back to the machine's loopback, so failures
    // return true with an error, and SetUp's assertion on the error fails the test.
    if (control.get() < 0 || ioctl(control.get(), SIOCGIFFLAGS, &request) != 0) {
        error = "cannot read the private loopback's flags";
        return true;
    }
    // Read, modify, write: the flags read back are kept and only IFF_UP is added.
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    if (ioctl(control.get(), SIOCSIFFLAGS, &request) != 0)
        error = "cannot bring the private loopback up";
    return true;
}

QString ScreenshotFolder()
{
    // An empty variable counts as unset and falls back to the folder the build names.
    const QString chosen = qEnvironmentVariable("STRANDLE_SCREENSHOTS");
    return chosen.isEmpty() ? QStringLiteral(STRANDLE_SCREENSHOT_DIR) : chosen;
}

} // namespace

ProgramOnDisplay::ProgramOnDisplay(QStringList tools, QString screenshotPrefix)
    : tools_(std::move(tools))
    , screenshotPrefix_(std::move(screenshotPrefix))
{
}

void ProgramOnDisplay::SetUp()
{
    // GTEST_SKIP in SetUp leaves SetUp and skips the test body.
    if (geteuid() != 0)
        GTEST_SKIP() << "capture on loopback needs root here";
    // The four fixed tools come before the test's own; the first one missing skips the test.
    for (const QString& tool : QStringList {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("xwininfo"),
                                            QStringLiteral("import")} + tools_)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/setup.sh test installs it)";
    std::string error;
    if (!UsePrivateLoopback(error))
        std::cout << "capturing on the machine's loopback: this process may not have a network of its own\n";
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_TRUE(x_.Start());
    // Xvfb starts after the unshare, so it inherits the private network as well.
    ASSERT_TRUE(QDir().mkpath(ScreenshotFolder()));
    std::cout << "screenshots: " << QDir(ScreenshotFolder()).absolutePath().toStdString() << std::endl;
}

void ProgramOnDisplay::TearDown()
{
    // TearDown also runs after a failed assertion; EndProcess does nothing when the program never
    // started.
    EndProcess(program_, 5000);
    for (const QString& name : std::as_const(savedNames_))
        QFile::remove(SavedFile(name));
}

QString ProgramOnDisplay::SavedFile(const QString& name)
{
    return SaveFolder + QLatin1Char('/') + name;
}

void ProgramOnDisplay::ExpectSavedFile(const QString& name)
{
    // The name is recorded before the stale copy is removed, so TearDown deletes whatever the
    // program later saves under it.
    savedNames_.append(name);
    QFile::remove(SavedFile(name));
}

bool ProgramOnDisplay::StartProgram()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // xcb makes Qt use X11 on Xvfb's display; a per-fixture XDG_RUNTIME_DIR keeps the program's
    // lock and sockets apart from any other instance.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), x_.Display());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    program_.setProcessEnvironment(environment);
    program_.start(Program, {QStringLiteral("--interface"), QStringLiteral("lo")});
    // The capture message arrives on stderr, which WaitForMessage collects through WaitFor.
    return program_.waitForStarted(5000) && WaitForMessage(QStringLiteral("strandle: Capturing on lo (127.0.0.1)"));
}

bool ProgramOnDisplay::WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        // The condition is tested before the deadline, so even a zero timeout makes one check, and
        // a final check follows the last wait; qWait keeps events flowing in between.
        log_ += QString::fromUtf8(program_.readAllStandardError());
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
}

bool ProgramOnDisplay::WaitForMessage(const QString& text, int milliseconds)
{
    // The whole of log_ is searched, so a line the program wrote earlier in the run also satisfies
    // a later wait.
    return WaitFor([&] { return log_.contains(text); }, milliseconds);
}

bool ProgramOnDisplay::WaitForStatus(const QString& name, const QString& status, int milliseconds)
{
    return WaitForMessage(StatusLine(name, status), milliseconds);
}

QString ProgramOnDisplay::StatusLine(const QString& name, const QString& status)
{
    // The trailing newline makes the status end the line: "Downloading" does not match
    // "Downloading 1.00MB(5%)".
    return QStringLiteral("strandle: %1: %2\n").arg(name, status);
}

ToolRun ProgramOnDisplay::XDoTool(const QStringList& arguments)
{
    return RunOnDisplay(x_.Display(), QStringLiteral("xdotool"), arguments);
}

QStringList ProgramOnDisplay::VisibleWindows()
{
    // The anchored pattern matches only the class name strandle exactly; SkipEmptyParts drops the
    // empty piece after the last newline.
    return XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                    QStringLiteral("^strandle$")})
        .output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QRect ProgramOnDisplay::Geometry(const QString& window)
{
    // Compiled once; DotMatchesEverythingOption lets ".*" cross from the Position line to the
    // Geometry line, and the position may be negative.
    static const QRegularExpression pattern(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(XDoTool({QStringLiteral("getwindowgeometry"), window}).output);
    // A default QRect is empty, which Click's settle check reads as "not placed yet".
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt()};
}

QString ProgramOnDisplay::VisibleWindowOfSize(QSize size)
{
    for (const QString& window : VisibleWindows())
        if (Geometry(window).size() == size)
            return window;
    return {};
}

QString ProgramOnDisplay::OtherVisibleWindow()
{
    for (const QString& window : VisibleWindows()) {
        const QSize size = Geometry(window).size();
        // The first such window in xdotool's order wins: the exit question, or the open list of a
        // combo box.
        if (size.isValid() && size != MainWindowSize && size != OfferWindowSize)
            return window;
    }
    return {};
}

QString ProgramOnDisplay::WaitForWindowOfSize(QSize size, int milliseconds)
{
    QString window;
    // The assignment inside the lambda keeps the last lookup, so a timeout returns empty text and
    // WaitFor's own result is not needed.
    WaitFor([&] { return !(window = VisibleWindowOfSize(size)).isEmpty(); }, milliseconds);
    return window;
}

QString ProgramOnDisplay::WaitForOtherWindow()
{
    QString window;
    WaitFor([&] { return !(window = OtherVisibleWindow()).isEmpty(); }, WindowTimeout);
    return window;
}

bool ProgramOnDisplay::WaitUntilUnmapped(const QString& window)
{
    // A window that is unmapped and one that is gone both drop out of the --onlyvisible list.
    return WaitFor([&] { return !VisibleWindows().contains(window); }, WindowTimeout);
}

bool ProgramOnDisplay::IsTopmost(const QString& window)
{
    const QStringList visible = VisibleWindows();
    // xwininfo lists the children of the root from the top of the stack down.
    const ToolRun tree = RunOnDisplay(x_.Display(), QStringLiteral("xwininfo"),
                                      {QStringLiteral("-root"), QStringLiteral("-children")});
    // xwininfo prints ids in hex and xdotool in decimal, so each hex id is turned into decimal
    // text before it is compared.
    static const QRegularExpression child(QStringLiteral("^\\s+0x([0-9a-f]+) "), QRegularExpression::MultilineOption);
    for (QRegularExpressionMatchIterator it = child.globalMatch(tree.output); it.hasNext();) {
        const QString id = QString::number(it.next().captured(1).toULongLong(nullptr, 16));
        // Windows of other clients are passed over; the first of the program's mapped windows, top
        // down, decides the answer.
        if (visible.contains(id))
            return id == window;
    }
    return false;
}

bool ProgramOnDisplay::PointAt(const QString& window, QPoint at)
{
    const auto move = [&](QPoint to) {
        return QStringList {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(to.x()),
                            QString::number(to.y())};
    };
    // Both moves must succeed; the first stops 10 pixels left of the point.
    return XDoTool(move(at - QPoint(10, 0))).exitCode == 0 && XDoTool(move(at)).exitCode == 0;
}

// A window just mapped may still be placed (an offer centres itself): the
// pointer goes to it once it stays where it is, or the click lands beside
// the button.
bool ProgramOnDisplay::Click(const QString& window, QPoint at)
{
    QRect placed;
    const bool settled = WaitFor(
        [&] {
            // Settled means two polls at least 100 ms apart give the same non-empty rectangle; the
            // first poll never settles, since placed starts empty. An offer read at one place and
            // then centred settles on the third poll.
            const QRect now = Geometry(window);
            const bool same = !now.isEmpty() && now == placed;
            placed = now;
            return same;
        },
        WindowTimeout);
    // "click 1" presses the left button wherever the pointer now is.
    return settled && PointAt(window, at) && XDoTool({QStringLiteral("click"), QStringLiteral("1")}).exitCode == 0;
}

bool ProgramOnDisplay::Screenshot(const QString& step)
{
    // With prefix "p" and step "offer", the file is "p-offer.png" in the screenshot folder.
    const QString file = ScreenshotFolder() + QStringLiteral("/%1-%2.png").arg(screenshotPrefix_, step);
    std::cout << "screenshot " << step.toStdString() << ": " << file.toStdString() << std::endl;
    // The window name "root" makes import take the whole screen.
    return WindowPicture(QStringLiteral("root"), file);
}

bool ProgramOnDisplay::WindowPicture(const QString& window, const QString& file)
{
    // Removing the file first keeps one from an earlier run from passing the size check.
    QFile::remove(file);
    const ToolRun run = RunOnDisplay(x_.Display(), QStringLiteral("import"), {QStringLiteral("-window"), window, file});
    return run.exitCode == 0 && QFileInfo(file).size() > 0;
}

QImage ProgramOnDisplay::Picture(const QString& window)
{
    const QString file = pictures_.filePath(QStringLiteral("window.png"));
    // The same temporary file is overwritten on each call; RGB32 gives pixel comparisons one
    // format.
    return WindowPicture(window, file) ? QImage(file).convertToFormat(QImage::Format_RGB32) : QImage();
}

void ProgramOnDisplay::ReadmePicture(const QString& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("STRANDLE_README_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    // ASSERT in a void function returns from it, so no picture is attempted without the folder.
    ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    const QString file = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(WindowPicture(window, file)) << file.toStdString();
    std::cout << "README picture: " << file.toStdString() << std::endl;
}

void ProgramOnDisplay::CloseProgram(bool expectQuestion, const QString& questionStep)
{
    // The main window is found by its size alone.
    const QString main = VisibleWindowOfSize(MainWindowSize);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(Click(main, CloseButton));
    if (expectQuestion) {
        const QString question = WaitForOtherWindow();
        ASSERT_FALSE(question.isEmpty()) << "closing with jobs running did not ask; " << log_.toStdString();
        EXPECT_TRUE(Screenshot(questionStep));
        // Yes is the question's default button; with no window manager
        // the box has the keyboard once it is given the focus.
        const QStringList pressEnter = {QStringLiteral("windowfocus"), question, QStringLiteral("key"),
                                        QStringLiteral("Return")};
        // One xdotool run gives the focus and then presses Return, in that order.
        ASSERT_EQ(XDoTool(pressEnter).exitCode, 0);
    }
    ASSERT_TRUE(program_.waitForFinished(15000)) << "the program did not end; " << log_.toStdString();
    // Reading stderr after the exit keeps the program's last lines in log_.
    log_ += QString::fromUtf8(program_.readAllStandardError());
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
}
