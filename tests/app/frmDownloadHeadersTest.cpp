// The browser's headers on the road of an offer: the probe and the job send
// them for the URL they came with, and nothing the user or anyone else can
// read afterwards (the window, the list, the saved files, the program's
// stderr) holds them. The scripted server keeps every request head as it
// arrived.
#include "app/frmDownload.h"
#include "download/DownloadList.h"
#include "download/DownloadScheduler.h"
#include "download/OfferRule.h"
#include "support/ScriptedHttpServer.h"
#include "support/StderrCapture.h"
#include "support/WaitUntil.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The bound on each wait in OfferAndSave (the probe's answer, the window's close, the scheduler
// going idle); a step that overruns fails its EXPECT and the test goes on with what it has.
constexpr int SettleMs = 15000;
// The body the server sends for /clip.mp4; OfferAndSave compares the saved file's size with it, so
// a job that brings fewer bytes shows up there.
constexpr qint64 FileSize = 300000;

// Searched for byte for byte in request heads, the stderr log, the saved and program files and the
// window's texts, so it is a value nothing else in those places would contain.
const QByteArray CookieValue = "strandle-test-cookie-7f3a";
const RequestHeaders Browser {QStringLiteral("http://page.example/watch"), QStringLiteral("Agent/3.1 (test)"),
                              QStringLiteral("sid=") + QString::fromLatin1(CookieValue)};

// Every text a widget of the window shows or tells a screen reader.
QStringList ShownTexts(const QWidget& window)
{
    // The window's own title and accessible name come first, then those of every widget below it.
    QStringList texts {window.windowTitle(), window.accessibleName()};
    // findChildren searches recursively, so nested widgets count too; a widget without a text
    // property adds an empty string, which cannot contain the cookie.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        texts << widget->property("text").toString() << widget->toolTip() << widget->accessibleName()
              << widget->accessibleDescription();
    }
    return texts;
}

// Each readable file's path and contents are appended together, so one search for the cookie
// covers file names as well as bodies; files that cannot be opened add nothing.
QByteArray FilesUnder(const QString& folder)
{
    QByteArray bytes;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            bytes += file.fileName().toUtf8() + file.readAll();
    }
    return bytes;
}

// Each test gets a fresh server, folders, folder combo, list and scheduler, so request counts
// start at zero; scheduler is declared after list because it is built on it and members are
// initialised in declaration order.
class frmDownloadHeadersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Only /clip.mp4 has a body; /other.mp4 only ever appears as the reported media URL and is
        // never fetched.
        server.RouteBody(QStringLiteral("/clip.mp4"), QByteArray(FileSize, 'v'));
        // The program-wide folder list, from which the window fills its own folder combo.
        mainFolders.addItem(saveFolder.path());
    }

    // The scheduler's jobs are stopped here, before the fixture's members, the list among them,
    // are destroyed.
    void TearDown() override { scheduler.Shutdown(); }

    // Dialogs answered without a user: an existing file is always overwritten, Browse always
    // returns the save folder, and warnings are dropped.
    frmDownload::Environment Environment(const BrowserMedia& media)
    {
        frmDownload::Environment environment;
        environment.appPath = programFolder.path() + QLatin1Char('/');
        environment.mainFolderList = &mainFolders;
        environment.offerRule = &offerRule;
        environment.scheduler = &scheduler;
        environment.confirmOverwrite = [](const QString&) { return true; };
        environment.browseForFolder = [this] { return saveFolder.path(); };
        environment.showWarning = [](const QString&, const QString&) {};
        environment.media = media;
        return environment;
    }

    // Offers url as the main window does, starts the job into the save
    // folder and waits for the file; the texts the window showed on the way.
    QStringList OfferAndSave(const QString& url, const BrowserMedia& media)
    {
        // Held through QPointer because the window deletes itself when it closes; the pointer then
        // reads null.
        QPointer<frmDownload> window = new frmDownload(Environment(media));
        bool offered = false;
        QObject::connect(window, &frmDownload::Offered, [&offered] { offered = true; });
        window->Form_Load();
        // Setting the URL label starts the probe; Offered fires if the file is worth offering.
        window->lblURL()->setText(url);
        // Ends either offered or with the window gone (dropped); a dropped window yields no texts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return offered || window.isNull(); }, SettleMs));
        if (!offered || !window)
            return {};
        window->BtnBrowse_Click();
        // Collected before Start, since Start closes and deletes the window.
        const QStringList shown = ShownTexts(*window);
        window->CmdStartDownload_Click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, SettleMs));
        // The job Start added is the list's last row.
        const QString key = list.KeyAt(list.Count() - 1);
        // Idle means no job left running or waiting, so the file is complete when the size is
        // checked.
        EXPECT_TRUE(QTest::qWaitFor([&] { return scheduler.Idle(); }, SettleMs));
        EXPECT_EQ(QFileInfo(saveFolder.filePath(list.Find(key)->Name)).size(), FileSize)
            << list.Find(key)->Status.toStdString();
        return shown;
    }

    ScriptedHttpServer server;
    QTemporaryDir programFolder;
    QTemporaryDir saveFolder;
    QTemporaryDir logFolder;
    QComboBox mainFolders;
    OfferRule offerRule;
    DownloadList list;
    DownloadScheduler scheduler {list};
};

TEST_F(frmDownloadHeadersTest, ProbeAndJobSendTheHeadersOfTheirUrlOnly)
{
    struct Case {
        const char* name;
        QString mediaUrl;
        bool sent;
    };
    const QString url = server.Url(QStringLiteral("/clip.mp4"));
    const Case cases[] = {
        {"headers for the offered URL", url, true},
        {"headers for another URL", server.Url(QStringLiteral("/other.mp4")), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh rule per case: the rule remembers the last offered size, and both cases offer
        // the same 300000-byte file, so the second would otherwise be dropped as a repeat.
        offerRule = OfferRule();
        const qsizetype before = server.Requests().size();
        // The offered URL is always /clip.mp4; only the URL the companion reported the headers for
        // changes.
        OfferAndSave(url, {test.mediaUrl, Browser, BrowserMedia::Kind::File});
        // Exactly two new requests: the probe's and the job's.
        ASSERT_EQ(server.Requests().size(), before + 2) << "the probe, then the job";
        for (qsizetype index = before; index < before + 2; ++index) {
            const QByteArray& head = server.Requests()[index];
            SCOPED_TRACE(head.toStdString());
            // Enclosing each header in CRLF on both sides matches it only as a whole header line
            // with exactly that value.
            EXPECT_EQ(head.contains("\r\nCookie: sid=" + CookieValue + "\r\n"), test.sent);
            EXPECT_EQ(head.contains("\r\nReferer: http://page.example/watch\r\n"), test.sent);
            EXPECT_EQ(head.contains("\r\nUser-Agent: Agent/3.1 (test)\r\n"), test.sent);
        }
    }
}

TEST_F(frmDownloadHeadersTest, TheCookieIsNeitherShownNorLoggedNorWritten)
{
    const QString log = logFolder.filePath(QStringLiteral("stderr"));
    QStringList shown;
    {
        // The block limits the capture to the offer and its download, so the log is read
        // afterwards.
        const StderrCapture capture(log);
        shown = OfferAndSave(server.Url(QStringLiteral("/clip.mp4")),
                             {server.Url(QStringLiteral("/clip.mp4")), Browser, BrowserMedia::Kind::File});
    }
    // The server is fresh for this test, so these are the probe (index 0) and the job (index 1).
    ASSERT_EQ(server.Requests().size(), 2);
    ASSERT_TRUE(server.Requests()[1].contains(CookieValue)) << "the job sent it, so it was there to leak";

    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_FALSE(written.readAll().contains(CookieValue));
    EXPECT_FALSE(FilesUnder(saveFolder.path()).contains(CookieValue));
    EXPECT_FALSE(FilesUnder(programFolder.path()).contains(CookieValue));
    // An empty list would mean the window was dropped, and the loop below would prove nothing.
    ASSERT_FALSE(shown.isEmpty());
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QString::fromLatin1(CookieValue)) || text.contains(Browser.UserAgent))
            << text.toStdString();
    // The list holds the one job's row; every column of it is checked.
    for (int column = 0; column < DownloadList::ColumnCount; ++column)
        EXPECT_FALSE(list.data(list.index(0, column)).toString().contains(QString::fromLatin1(CookieValue)));
}

} // namespace
