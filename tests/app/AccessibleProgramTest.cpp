// The real program read as a screen reader reads it, over the desktop's
// accessibility bus under a real X server (Xvfb), and answered from the
// keyboard alone: a detected file's offer window is announced by its
// headline with every field and button named, Enter alone (xdotool key,
// with no window given) starts the download, and the file is saved. The
// accessible trees of both windows are written beside the screenshots
// (accessible-*.txt) and to the log.
#include "EndProcess.h"
#include "ProgramOnDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Debian's own interpreter, which holds Debian's pyatspi.
const QString Python = QStringLiteral("/usr/bin/python3");
const QString TreeScript = QStringLiteral(ACCESSIBLE_TREE_SCRIPT);

class AccessibleProgram : public ProgramOnDisplay {
protected:
    AccessibleProgram()
        : ProgramOnDisplay({QStringLiteral("curl"), QStringLiteral("dbus-daemon")}, QStringLiteral("accessible"))
    {
    }

    void SetUp() override
    {
        ProgramOnDisplay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QProcess probe;
        probe.start(Python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
        if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
            GTEST_SKIP() << "Debian's python3-pyatspi is not installed (scripts/setup.sh test installs it)";
        ASSERT_TRUE(StartSessionBus());
        ASSERT_TRUE(nginx_.Start()) << nginx_.error().toStdString();
    }

    void TearDown() override
    {
        ProgramOnDisplay::TearDown();
        // The accessibility bus the session bus started ends with it.
        EndProcess(bus_, 5000);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    }

    // A session bus of the test's own, on the test's display: the program
    // finds the accessibility bus through it, and the program's bridge to
    // that bus is on whether or not a screen reader asked for it.
    bool StartSessionBus()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), x_.Display());
        bus_.setProcessEnvironment(environment);
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!bus_.waitForStarted(5000))
            return false;
        while (!bus_.canReadLine())
            if (!bus_.waitForReadyRead(10000))
                return false;
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        return !address_.isEmpty();
    }

    // The program's accessible tree as the bus gives it now; empty while
    // the program is not on the bus.
    QString Tree()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), x_.Display());
        QProcess dump;
        dump.setProcessEnvironment(environment);
        dump.start(Python, {TreeScript, QStringLiteral("strandle")});
        if (!dump.waitForFinished(30000) || dump.exitCode() != 0)
            return {};
        return QString::fromUtf8(dump.readAllStandardOutput());
    }

    // Waits for a tree that holds every one of the lines' texts.
    QString WaitForTree(const QStringList& texts)
    {
        QString tree;
        WaitFor(
            [&] {
                tree = Tree();
                for (const QString& text : texts)
                    if (!tree.contains(text))
                        return false;
                return true;
            },
            WindowTimeout);
        return tree;
    }

    void Keep(const QString& tree, const QString& name)
    {
        std::cout << name.toStdString() << ":\n" << tree.toStdString() << std::flush;
        const QString folder = qEnvironmentVariable("STRANDLE_SCREENSHOTS");
        QFile file(QDir(folder.isEmpty() ? QStringLiteral(STRANDLE_SCREENSHOT_DIR) : folder).filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(tree.toUtf8());
    }

    bool Request(const QString& path)
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sf"), QStringLiteral("-r"), QStringLiteral("0-1023"),
                                            QStringLiteral("-o"), QStringLiteral("/dev/null"), nginx_.Url(path)});
        return curl.waitForFinished(10000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    }

    QProcess bus_;
    QString address_;
};

TEST_F(AccessibleProgram, TheOfferIsAnnouncedNamedAndAnsweredWithTheEnterKeyAlone)
{
    ExpectSavedFile(QStringLiteral("spoken.flv"));
    const QByteArray served = nginx_.AddFile(QStringLiteral("media/spoken.flv"), 300'000, 11);
    ASSERT_TRUE(StartProgram()) << log_.toStdString();
    ASSERT_FALSE(WaitForWindowOfSize(MainWindowSize).isEmpty());

    // The main window: every button by the action it performs, the list by
    // what it holds.
    const QStringList mainNames = {
        QStringLiteral("frame \"Strandle\""),
        QStringLiteral("push button \"Guide\""),    QStringLiteral("push button \"Download\""),
        QStringLiteral("push button \"About\""),    QStringLiteral("push button \"Home\""),
        QStringLiteral("push button \"Minimise\""), QStringLiteral("push button \"Close\""),
        QStringLiteral("push button \"Start\""),    QStringLiteral("push button \"Stop\""),
        QStringLiteral("push button \"Delete\""),   QStringLiteral("push button \"Open folder\""),
        QStringLiteral("\"Downloads\""),
    };
    const QString mainTree = WaitForTree(mainNames);
    Keep(mainTree, QStringLiteral("accessible-main.txt"));
    for (const QString& name : mainNames)
        EXPECT_TRUE(mainTree.contains(name)) << name.toStdString() << " not in\n" << mainTree.toStdString();

    // The offer comes up named by its headline, its fields by their labels.
    ASSERT_TRUE(Request(QStringLiteral("/media/spoken.flv")));
    const QString offer = WaitForWindowOfSize(OfferWindowSize);
    ASSERT_FALSE(offer.isEmpty()) << log_.toStdString();
    const QStringList offerNames = {
        QStringLiteral("dialog \"New video or music file has been detected!\""),
        QStringLiteral("\"Format\""),
        QStringLiteral("\"Save to\""),
        QStringLiteral("\"File name\""),
        QStringLiteral("push button \"Browse...\""),
        QStringLiteral("push button \"Cancel\""),
    };
    const QString offerTree = WaitForTree(offerNames);
    Keep(offerTree, QStringLiteral("accessible-offer.txt"));
    for (const QString& name : offerNames)
        EXPECT_TRUE(offerTree.contains(name)) << name.toStdString() << " not in\n" << offerTree.toStdString();
    EXPECT_TRUE(Screenshot(QStringLiteral("1-offer")));

    // Enter alone, sent to whatever window has the keyboard, starts it.
    ASSERT_EQ(XDoTool({QStringLiteral("key"), QStringLiteral("Return")}).exitCode, 0);
    ASSERT_TRUE(WaitUntilUnmapped(offer)) << "Enter left the offer open; " << log_.toStdString();
    ASSERT_TRUE(WaitForStatus(QStringLiteral("spoken.flv"), QStringLiteral("Finished!  0.29MB"))) << log_.toStdString();
    QFile saved(SavedFile(QStringLiteral("spoken.flv")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
    EXPECT_TRUE(saved.readAll() == served) << "the saved file differs from the served one";

    // The row's state is read as its Status cell's text.
    const QString listTree = WaitForTree({QStringLiteral("\"Finished!  0.29MB\"")});
    EXPECT_TRUE(listTree.contains(QStringLiteral("\"Finished!  0.29MB\""))) << listTree.toStdString();
    Keep(listTree, QStringLiteral("accessible-main-with-row.txt"));
    EXPECT_TRUE(Screenshot(QStringLiteral("2-saved")));
    CloseProgram(false);
}

} // namespace
