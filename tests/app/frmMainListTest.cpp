/*
 * Drives the main window's download list the way a user does, with row clicks, right clicks,
 * buttons, menu items and keys, over real transfers. It checks which commands each row status
 * turns on, and what Start, Stop, Delete, Play and Location do to the rows, the scheduler and the
 * files on disk. A suite-wide nginx server serves files that arrive whole. A scripted server, made
 * anew for each test, stalls on purpose, so a job stays in "Downloading" or "Connectting..." for
 * as long as a test needs. Each test gets a freshly loaded window with its start timer stopped,
 * and most checks compare one flattened Commands() string.
 */
#include "AccessibleTree.h"
#include "MainWindowFixture.h"

#include "download/StatusText.h"
#include "support/FlashMovie.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTime>

#include <functional>
#include <memory>

namespace {

// Upper bound in milliseconds for waiting on a transfer to reach a status; a conversion gets the
// longer bound below.
constexpr int TransferMs = 20000;
constexpr int ConversionMs = 90000;

// A stalling answer: this much of a file of that size, then nothing more.
constexpr qint64 StalledSize = 1048576;
// StalledPart is a quarter of StalledSize (262144 × 4 = 1048576), so a stalled job reports
// progress and never finishes, and the partial file it leaves is exactly StalledPart bytes long.
constexpr qint64 StalledPart = 262144;

// Convert type that keeps the file as fetched; Offer and every hand-made row use it unless a test
// asks for a conversion.
const QString NoConversion = QStringLiteral("Original Format(No Conversion)(*.flv)");

// The window's list driven as a user drives it, over real transfers: a
// private nginx for files that arrive, a scripted server for transfers that
// stay under way ("stall/...": a quarter of the file, then silence;
// "silent/...": not even an answer).
class frmMainListTest : public MainWindowFixture {
protected:
    // Runs once for the whole suite, so every test shares one nginx server and its two files; if
    // the server cannot start, the suite fails with its error text.
    static void SetUpTestSuite()
    {
        nginx = std::make_unique<NginxServer>();
        if (!nginx->Start())
            FAIL() << nginx->error().toStdString();
        // The bytes of the 300000-byte file are kept so that a test can compare the saved download
        // byte for byte.
        clip = nginx->AddFile(QStringLiteral("media/clip.flv"), 300000);
        // A real flash movie in the server's root, for the test that converts a download and then
        // plays it.
        MakeFlashMovie(nginx->Root() + QStringLiteral("/media/movie.flv"), 2);
    }
    // Destroys the server after the last test of the suite.
    static void TearDownTestSuite() { nginx.reset(); }

    // Each test starts from a window as the fixture loads it.
    void SetUp() override
    {
        window = Loaded();
        // Stopping tmrStart keeps its timer from firing in the middle of a test; frmMainTest shows
        // that a tick of it tries to start capture.
        window->tmrStart().stop();
    }

    // The window goes before the next test loads its own, so no row or job carries over between
    // tests.
    void TearDown() override { window.reset(); }

    // Item 0 of the target path combo is the save folder, which ends in a slash, so tests build
    // file paths by plain concatenation.
    QString SaveFolder() const { return window->ComboTargetPath()->itemText(0); }

    // The offer window's Start for a file of the URL under name.
    QString Offer(const QString& url, const QString& name, const QString& ConvertType = NoConversion)
    {
        // StartNew returns the key of the new row, or an empty string once the exit has begun (see
        // the exit test). The fields are folder, name, URL and convert type.
        return window->Scheduler().StartNew({SaveFolder(), name, url, ConvertType}, QTime::currentTime());
    }

    // Routes a path whose answer claims StalledSize bytes, sends only StalledPart of them, and
    // then holds the connection open, so the job stays downloading with a partial file.
    QString Stalling(const QString& name)
    {
        const QString path = QStringLiteral("/stall/") + name;
        scripted.Route(path,
                       "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(StalledSize) + "\r\n\r\n"
                           + QByteArray(StalledPart, 's'),
                       ScriptedHttpServer::Then::Stall);
        return scripted.Url(path);
    }

    // An empty answer followed by a stall: the connection opens but no status line ever comes, so
    // the job never gets past "Connectting...".
    QString Silent(const QString& name)
    {
        const QString path = QStringLiteral("/silent/") + name;
        scripted.Route(path, QByteArray(), ScriptedHttpServer::Then::Stall);
        return scripted.Url(path);
    }

    // n jobs that stay downloading, then the silent ones.
    QStringList StartJobs(int downloading, int silent)
    {
        // Keys come back in offer order: the downloading jobs d0, d1, … first, then the silent
        // jobs s0, s1, …. With five slots, StartJobs(5, 2) leaves keys[5] and keys[6] waiting.
        QStringList keys;
        for (int job = 0; job < downloading; ++job) {
            const QString name = QStringLiteral("d%1.flv").arg(job);
            keys.append(Offer(Stalling(name), name));
        }
        for (int job = 0; job < silent; ++job) {
            const QString name = QStringLiteral("s%1.flv").arg(job);
            keys.append(Offer(Silent(name), name));
        }
        return keys;
    }

    // Returns "(no row)" for a key the list lacks, so a failed comparison prints a readable value
    // instead of reading an empty optional.
    QString Status(const QString& key) const
    {
        const std::optional<DownloadRow> row = window->Downloads().Find(key);
        return row ? row->Status : QStringLiteral("(no row)");
    }

    // A stalled route holds a job here, because its body never completes.
    bool Downloading(const QString& key) const { return Status(key).startsWith(QLatin1String("Downloading ")); }

    void Click(const QString& key, Qt::MouseButton button = Qt::LeftButton)
    {
        // Clicks the row that currently holds the key; RowOf is looked up on every call, because
        // deletions shift the rows.
        ClickRow(*window, window->Downloads().RowOf(key), button);
    }

    // A real mouse click on the PictureButton, so the button's own enabled state decides whether
    // anything happens.
    void Press(const char* button) { QTest::mouseClick(Button(*window, button), Qt::LeftButton); }

    // The enabled commands: the buttons, then the menu items.
    QString Commands() const
    {
        // For a finished row the result is "Start Delete Location | Resume Play Delete Location".
        // mid(8) drops the "SpeedBtn" prefix of each button name, and mid(3) drops the "mnu"
        // prefix of each menu item's object name.
        QStringList on;
        for (const char* button : {"SpeedBtnStart", "SpeedBtnStop", "SpeedBtnDelete", "SpeedBtnLocation"})
            if (Button(*window, button)->Enabled())
                on.append(QLatin1String(button).mid(8));
        // The separator is always present, so with nothing enabled the result is just "|", and
        // with no button on it begins "| ".
        on.append(QStringLiteral("|"));
        for (const QAction* item : window->mnuMain()->actions())
            if (item->isEnabled())
                on.append(item->objectName().mid(3));
        return on.join(QLatin1Char(' '));
    }

    // QFileInfo gives 0 for a file that does not exist, so a missing partial file fails the size
    // checks.
    static qint64 FileSize(const QString& path) { return QFileInfo(path).size(); }

    // Rows of a clip in the save folder, one a status.
    void AddRows(std::initializer_list<QString> statuses)
    {
        // Every row asks for the key Key1; the tests read the keys back through KeyAt or through
        // AddRow's return value.
        for (const QString& status : statuses)
            window->Downloads().AddRow({QStringLiteral("Key1"), QStringLiteral("clip.flv"), status, SaveFolder(),
                                        QStringLiteral("http://192.0.2.7/clip.flv"), QStringLiteral("clip.flv"),
                                        NoConversion});
    }

    // The pointer comes over the page buttons' area (from elsewhere, so that
    // it is a move), which turns the list commands off.
    void PointerOverThePageButtons()
    {
        // The first move goes outside the area, so the second one is a real move into it.
        // frmMainTest shows that the rule turns off Start, Delete, Location and the menu's Resume,
        // Delete and Location, but not Play.
        QTest::mouseMove(window.get(), QPoint(500, 380));
        QTest::mouseMove(window.get(), QPoint(5, 100));
        // Only the part before "|" is checked here: no button may be left on.
        EXPECT_EQ(Commands().section(QLatin1Char('|'), 0, 0), QString());
    }

    // Shared by every test of the suite; defined below the class.
    static std::unique_ptr<NginxServer> nginx;
    static QByteArray clip;
    // A member, so each test's routes and request log start empty.
    ScriptedHttpServer scripted;
    std::unique_ptr<frmMain> window;
};

std::unique_ptr<NginxServer> frmMainListTest::nginx;
QByteArray frmMainListTest::clip;

// Rows are added in the order of cases, so the row index and the case index match. Blank and empty
// statuses read as busy. Only an exact "Cancelled!" gives its own set without Location or Play,
// while "Cancelled! " with a trailing space reads like a finished row.
TEST_F(frmMainListTest, ClickingARowSetsTheCommandsFromItsStatus)
{
    struct RowCase {
        QString status;
        QString commands;
    };
    // A busy row offers Stop and Delete both on the buttons and in the menu.
    const QString running = QStringLiteral("Stop Delete | Stop Delete");
    const QString stopped = QStringLiteral("Start Delete Location | Resume Play Delete Location");
    const RowCase cases[] = {
        {QStringLiteral("Downloading 1.00MB(45%)"), running},
        {QStringLiteral("Convertting (37%)"), running},
        {QString(), running},
        {QStringLiteral("   "), running},
        {QStringLiteral("Finished!  1.00MB"), stopped},
        {QStringLiteral("Finished! 0.80MB"), stopped},
        {QStringLiteral("Connectting..."), stopped},
        {QStringLiteral("Waitting..."), stopped},
        {QStringLiteral("Cancelled!"), QStringLiteral("Start Delete | Resume Delete")},
        {QStringLiteral("Cancelled! "), stopped},
        // A server's reason in the status never makes the row read as busy.
        {StatusText::Failed(QStringLiteral("HTTP 500 (100% broken)")), stopped},
    };
    // Rows are appended in the order of cases, which the loop below relies on.
    for (const RowCase& row : cases)
        window->Downloads().AddRow({QStringLiteral("Key1"), QStringLiteral("clip.flv"), row.status, SaveFolder(),
                                    QStringLiteral("http://192.0.2.7/clip.flv"), QStringLiteral("clip.flv"), NoConversion});
    // Confirms that all rows went in, even though each one asked for the same key.
    ASSERT_EQ(window->Downloads().Count(), int(std::size(cases)));

    for (int row = 0; row < window->Downloads().Count(); ++row) {
        SCOPED_TRACE(cases[row].status.toStdString());
        ClickRow(*window, row);
        // The click must make that row the current one.
        EXPECT_EQ(window->Downloads().KeyAt(row), window->Downloads().KeyAt(window->listviewDownload()->currentIndex().row()));
        EXPECT_EQ(Commands(), cases[row].commands);
        // The pointer rule turns everything off; ReSetBtnState sets it again.
        QTest::mouseMove(window.get(), QPoint(5, 100));
        // After the move into the page buttons' area has turned the buttons off, ReSetBtnState
        // must rebuild exactly the set that the click gave.
        window->ReSetBtnState();
        EXPECT_EQ(Commands(), cases[row].commands);
    }

    // Without a selected row ReSetBtnState leaves the commands alone.
    const QString before = Commands();
    // With no row selected, a status change to "Cancelled!" followed by ReSetBtnState must not
    // switch to that status's commands.
    window->listviewDownload()->clearSelection();
    window->Downloads().SetStatus(window->Downloads().KeyAt(0), QStringLiteral("Cancelled!"));
    window->ReSetBtnState();
    EXPECT_EQ(Commands(), before);

    // A click that finds the list empty turns off what acts on a row.
    ClickRow(*window, 4);
    // Row 4 (a finished row) was clicked first; then every row is removed, so the click slot finds
    // nothing under it. The expected result shows every button off and the menu losing Stop and
    // Play, while Resume, Delete and Location stay on.
    while (window->Downloads().Count() > 0)
        window->Downloads().RemoveRow(window->Downloads().KeyAt(0));
    // The click slot is called directly, since no row is left to click.
    window->listviewDownload_ItemClick();
    EXPECT_EQ(Commands(), QStringLiteral("| Resume Delete Location"));
}

TEST_F(frmMainListTest, RightClickOnARowSetsItsCommandsThenShowsThePopupOnce)
{
    for (const QString& status : {QStringLiteral("Downloading 1.00MB(45%)"), QStringLiteral("Finished!  1.00MB")})
        window->Downloads().AddRow({QStringLiteral("Key1"), QStringLiteral("clip.flv"), status, SaveFolder(),
                                    QStringLiteral("http://192.0.2.7/clip.flv"), QStringLiteral("clip.flv"), NoConversion});
    QMenu* menu = window->mnuMain();
    // Counts how many times the popup is about to show, so a left click and a right press beside
    // the rows can be shown to open nothing.
    QSignalSpy shown(menu, &QMenu::aboutToShow);

    ClickRow(*window, 0);
    EXPECT_EQ(shown.count(), 0) << "a left click shows no menu";
    // Right-clicking row 1 (finished) both chooses it and opens the popup with that row's
    // commands.
    ClickRow(*window, 1, Qt::RightButton);
    // Waits up to five seconds for the popup to become visible.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(window->listviewDownload()->currentIndex().row(), 1) << "the right click chose the row";
    EXPECT_EQ(Commands(), QStringLiteral("Start Delete Location | Resume Play Delete Location"));
    // The pending right click is used up once the popup has shown.
    EXPECT_FALSE(window->RightClickPending());
    // Closed by the test so that later checks see it hidden.
    menu->close();

    // A right press beside the rows is remembered, and forgotten by the next
    // left press: the left click on a row shows nothing.
    QTreeView* list = window->listviewDownload();
    // Five pixels above the viewport's bottom edge lies below the two rows, so the right press and
    // release hit no row; they only leave a right click pending.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, QPoint(20, list->viewport()->height() - 5));
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, QPoint(20, list->viewport()->height() - 5));
    EXPECT_TRUE(window->RightClickPending());
    // A left click forgets the pending right click: the commands follow row 0 (busy) and no second
    // popup shows.
    ClickRow(*window, 0);
    EXPECT_FALSE(window->RightClickPending());
    EXPECT_EQ(Commands(), QStringLiteral("Stop Delete | Stop Delete"));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(shown.count(), 1);
}

// One complete file from nginx, four stalling jobs and one silent job make six offers against five
// slots. The completed job frees a slot, which the queued sixth job takes.
TEST_F(frmMainListTest, SixJobsFiveRunTheSixthWaitsAndStartsWhenOneEnds)
{
    const QString first = Offer(nginx->Url(QStringLiteral("/media/clip.flv")), QStringLiteral("clip.flv"));
    QStringList keys = StartJobs(4, 1);
    // The nginx job goes to the front so that keys[0] is the one that finishes.
    keys.prepend(first);
    // The last key is the silent job, which queues as the sixth.
    const QString sixth = keys.back();

    QStringList statuses;
    for (const QString& key : keys)
        statuses.append(Status(key));
    // Right after the offers, the five started jobs read "Connectting..." and only the sixth reads
    // "Waitting...".
    EXPECT_EQ(statuses, (QStringList(5, QStringLiteral("Connectting...")) << QStringLiteral("Waitting...")));
    EXPECT_EQ(window->Scheduler().ProcessCount(), 5);
    // The newest row is the chosen one, with the commands of a running job.
    EXPECT_EQ(window->Downloads().KeyAt(window->listviewDownload()->currentIndex().row()), sixth);
    EXPECT_EQ(window->focusWidget(), window->listviewDownload());
    EXPECT_FALSE(Button(*window, "SpeedBtnStart")->Enabled());
    EXPECT_TRUE(Button(*window, "SpeedBtnStop")->Enabled());
    EXPECT_TRUE(Button(*window, "SpeedBtnDelete")->Enabled());

    // 300000 bytes / 1048576 ≈ 0.286, shown as 0.29MB. The two spaces after "Finished!" mark a
    // download that was not converted; the conversion test below expects only one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status(first) == QLatin1String("Finished!  0.29MB"); }, TransferMs))
        << Status(first).toStdString();
    // The freed slot went to the waiting job, so five processes still run.
    EXPECT_EQ(Status(sixth), QStringLiteral("Connectting..."));
    EXPECT_EQ(window->Scheduler().ProcessCount(), 5);
    // Starting the queued job recorded its URL as offered, at position 0 of OldURLS.
    EXPECT_EQ(window->HandOff().OldURLS.List(0), scripted.Url(QStringLiteral("/silent/s0.flv")))
        << "a URL the queue starts again counts as offered";
    // The save folder ends in a slash, so the name is appended directly.
    QFile saved(SaveFolder() + QStringLiteral("clip.flv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), clip);
}

// Five stalling jobs fill the slots and two silent ones wait (keys[5], keys[6]); each stop hands
// exactly one slot to the queue, first through the button and then through the menu.
TEST_F(frmMainListTest, StopOnADownloadingRowStartsExactlyOneOfTwoWaiting)
{
    const QStringList keys = StartJobs(5, 2);
    // Stop is only tried on rows whose transfer is really under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Downloading(keys[0]) && Downloading(keys[1]); }, TransferMs));

    // From the button.
    Click(keys[0]);
    // A busy row offers Stop and Delete on the buttons and in the menu.
    ASSERT_EQ(Commands(), QStringLiteral("Stop Delete | Stop Delete"));
    Press("SpeedBtnStop");
    EXPECT_EQ(Status(keys[0]), QStringLiteral("Cancelled!"));
    EXPECT_EQ(Status(keys[5]), QStringLiteral("Connectting..."));
    EXPECT_EQ(Status(keys[6]), QStringLiteral("Waitting..."));
    EXPECT_EQ(window->Scheduler().ProcessCount(), 5);
    EXPECT_EQ(window->Scheduler().RunningJobs(), 5);
    EXPECT_TRUE(Button(*window, "SpeedBtnStart")->Enabled());
    EXPECT_FALSE(Button(*window, "SpeedBtnStop")->Enabled());
    // Stopping keeps the StalledPart bytes already written.
    EXPECT_EQ(FileSize(SaveFolder() + QStringLiteral("d0.flv")), StalledPart) << "the part received stays";

    // From the menu.
    Click(keys[1]);
    // The menu path must free a slot just as the button does, here for keys[6].
    QAction* stop = MenuItem(*window, "mnuStop");
    ASSERT_TRUE(stop->isEnabled());
    stop->trigger();
    EXPECT_EQ(Status(keys[1]), QStringLiteral("Cancelled!"));
    EXPECT_EQ(Status(keys[6]), QStringLiteral("Connectting..."));
    EXPECT_EQ(window->Scheduler().ProcessCount(), 5);
    // After a stop the menu swaps Stop for Resume, and the Start button comes on.
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(MenuItem(*window, "mnuResume")->isEnabled());
    EXPECT_TRUE(Button(*window, "SpeedBtnStart")->Enabled());
}

// The row only has a busy status text with no job behind it, so the list offers Stop while the
// scheduler has nothing to stop.
TEST_F(frmMainListTest, StopOnARowWithoutARunningJobChangesNothing)
{
    // A busy text whose job is gone: the buttons offer Stop.
    window->Downloads().AddRow({QStringLiteral("Key1"), QStringLiteral("clip.flv"), QStringLiteral("Downloading 1.00MB(45%)"),
                                SaveFolder(), QStringLiteral("http://192.0.2.7/clip.flv"), QStringLiteral("clip.flv"),
                                NoConversion});
    ClickRow(*window, 0);
    const QString before = Commands();
    // The busy text alone gives the busy command set.
    ASSERT_EQ(before, QStringLiteral("Stop Delete | Stop Delete"));
    // The button finds no job to stop, so both the commands and the status stay as they were.
    Press("SpeedBtnStop");
    EXPECT_EQ(Commands(), before);
    EXPECT_EQ(Status(QStringLiteral("Key1")), QStringLiteral("Downloading 1.00MB(45%)"));

    // The menu item only swaps itself with Resume.
    MenuItem(*window, "mnuStop")->trigger();
    // Only the menu changes: Stop goes off and Resume comes on, while the buttons keep offering
    // Stop and the status text stays.
    EXPECT_EQ(Commands(), QStringLiteral("Stop Delete | Resume Delete"));
    EXPECT_EQ(Status(QStringLiteral("Key1")), QStringLiteral("Downloading 1.00MB(45%)"));
    EXPECT_EQ(window->Scheduler().ProcessCount(), 0);
}

// A stopped download restarts under the same row and key, is fetched again from its first byte,
// and gets its name back.
TEST_F(frmMainListTest, StartOnACancelledRowDownloadsAgainFromTheBeginningUnderTheSameKey)
{
    const QString key = Offer(Stalling(QStringLiteral("clip.flv")), QStringLiteral("clip.flv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Downloading(key); }, TransferMs)) << Status(key).toStdString();
    Click(key);
    Press("SpeedBtnStop");
    ASSERT_EQ(Status(key), QStringLiteral("Cancelled!"));
    // The cancelled job leaves StalledPart bytes of 's' on disk.
    ASSERT_EQ(FileSize(SaveFolder() + QStringLiteral("clip.flv")), StalledPart);
    // As a conversion leaves it: the row names the converted file.
    window->Downloads().SetName(key, QStringLiteral("clipC.avi"));
    const QByteArray whole(StalledSize, 'w');
    // The route now answers with a whole body of 1048576 'w' bytes, so a restart that appended to
    // the old part would not match.
    scripted.RouteBody(QStringLiteral("/stall/clip.flv"), whole);

    Click(key);
    // A cancelled row offers Start and Resume without Location or Play.
    EXPECT_EQ(Commands(), QStringLiteral("Start Delete | Resume Delete"));
    Press("SpeedBtnStart");
    // Start reuses the existing row instead of adding a second one.
    ASSERT_EQ(window->Downloads().Count(), 1);
    EXPECT_EQ(window->Downloads().KeyAt(0), key);
    EXPECT_EQ(window->Downloads().Find(key)->Name, QStringLiteral("clip.flv"));
    EXPECT_EQ(Status(key), QStringLiteral("Connectting..."));
    EXPECT_FALSE(Button(*window, "SpeedBtnStart")->Enabled());
    EXPECT_TRUE(Button(*window, "SpeedBtnStop")->Enabled());

    // 1048576 bytes give "1.00MB", and the two spaces show the download was not converted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status(key) == QLatin1String("Finished!  1.00MB"); }, TransferMs))
        << Status(key).toStdString();
    QFile saved(SaveFolder() + QStringLiteral("clip.flv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Only 'w' bytes may be in the file: none of the 's' bytes of the stopped transfer are kept.
    EXPECT_EQ(saved.readAll(), whole) << "the file is fetched again from its first byte";
}

// On a busy row neither the Start slot, called directly past its disabled button, nor the Resume
// item may start a second transfer or touch the buttons.
TEST_F(frmMainListTest, StartOnABusyRowDoesNothing)
{
    const QString key = Offer(Stalling(QStringLiteral("clip.flv")), QStringLiteral("clip.flv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Downloading(key); }, TransferMs)) << Status(key).toStdString();
    Click(key);
    const QString status = Status(key);
    const QString commands = Commands();
    // The slot is called directly, because the disabled button would ignore a click.
    window->SpeedBtnStart_Click();
    MenuItem(*window, "mnuResume")->trigger();
    EXPECT_EQ(Status(key), status);
    EXPECT_EQ(Commands(), commands) << "not even the buttons change";
    EXPECT_EQ(window->Scheduler().ProcessCount(), 1);
    // The scripted server logged one request only, the first transfer's.
    EXPECT_EQ(scripted.Requests().size(), 1) << "no second transfer";
}

// Deleting a running row stops its job, gives the slot to the queue and removes the row, but
// leaves its file on disk; it is done through the button and then through the menu.
TEST_F(frmMainListTest, DeleteOnARunningRowFreesItsSlotAndKeepsThePartialFile)
{
    const QStringList keys = StartJobs(5, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Downloading(keys[0]) && Downloading(keys[1]); }, TransferMs));

    Click(keys[0]);
    Press("SpeedBtnDelete");
    EXPECT_FALSE(window->Downloads().Contains(keys[0]));
    // Seven offers minus the deleted one leave six rows.
    EXPECT_EQ(window->Downloads().Count(), 6);
    EXPECT_EQ(Status(keys[5]), QStringLiteral("Connectting...")) << "the freed slot goes to the queue";
    EXPECT_EQ(window->Scheduler().ProcessCount(), 5);
    EXPECT_EQ(FileSize(SaveFolder() + QStringLiteral("d0.flv")), StalledPart) << "files stay on disk";
    // After the deletion no row is chosen, so every button is off.
    EXPECT_EQ(Commands().section(QLatin1Char('|'), 0, 0).trimmed(), QString());
    EXPECT_TRUE(window->listviewDownload()->selectionModel()->selectedRows().isEmpty())
        << "no other row is chosen in its place";

    Click(keys[1]);
    MenuItem(*window, "mnuDelete")->trigger();
    EXPECT_FALSE(window->Downloads().Contains(keys[1]));
    EXPECT_EQ(Status(keys[6]), QStringLiteral("Connectting..."));
    EXPECT_EQ(window->Scheduler().ProcessCount(), 5);
    // After the second deletion, through the menu, nothing is on at all: only the separator is
    // left.
    EXPECT_EQ(Commands(), QStringLiteral("|"));
    EXPECT_EQ(FileSize(SaveFolder() + QStringLiteral("d1.flv")), StalledPart);
}

// Downloads the movie, converts it to AVI, and then checks that Play opens the converted file
// while the Location button and the Location menu item both open its folder.
TEST_F(frmMainListTest, PlayOpensTheConvertedFileAndLocationItsFolder)
{
    // Links the built avformat.dll into the fixture folder, which frmMainTest shows is the
    // window's appPath.
    ASSERT_TRUE(QFile::link(QStringLiteral(STRANDLE_BIN_DIR "/avformat.dll"), folder.filePath(QStringLiteral("avformat.dll"))));
    const QString key = Offer(nginx->Url(QStringLiteral("/media/movie.flv")), QStringLiteral("movie.flv"),
                              QStringLiteral("AVI - DivX Video (*.avi)"));
    // Waiting for either final status makes a failed conversion show its status in the message
    // instead of running into the timeout.
    const auto ended = [&] {
        return Status(key).startsWith(QLatin1String("Finished!")) || Status(key).startsWith(QLatin1String("Failed!"));
    };
    ASSERT_TRUE(QTest::qWaitFor(ended, ConversionMs)) << Status(key).toStdString();
    // A converted download reads "Finished! " with a single space; the two-space form would mean
    // no conversion took place.
    ASSERT_TRUE(Status(key).startsWith(QLatin1String("Finished! "))) << Status(key).toStdString();
    ASSERT_FALSE(Status(key).startsWith(QLatin1String("Finished!  "))) << Status(key).toStdString();
    // The row now names the converted file, and that file exists in the row's folder.
    const DownloadRow row = *window->Downloads().Find(key);
    EXPECT_TRUE(row.Name.endsWith(QLatin1String(".avi"))) << row.Name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(row.Path + row.Name));

    Click(key);
    MenuItem(*window, "mnuPlay")->trigger();
    Press("SpeedBtnLocation");
    MenuItem(*window, "mnuLocation")->trigger();
    // opened records each path the window asked to open, in order: the file for Play, then the
    // folder once for the button and once for the menu item.
    EXPECT_EQ(opened, (QStringList {row.Path + row.Name, row.Path, row.Path}));
}

// Play must join the row's folder and name into one file path, adding a slash when the folder
// lacks one. Names taken from the network are passed through unchanged.
TEST_F(frmMainListTest, PlayJoinsFolderAndNameAsTheRowHasThem)
{
    struct PlayCase {
        QString path;
        QString name;
        QString opened;
    };
    const PlayCase cases[] = {
        {QStringLiteral("/srv/Download/"), QStringLiteral("clip.flv"), QStringLiteral("/srv/Download/clip.flv")},
        {QStringLiteral("/srv/Download"), QStringLiteral("clip.flv"), QStringLiteral("/srv/Download/clip.flv")},
        // Names from the network are opened as the file they name, never
        // read as an address or an option.
        {QStringLiteral("/srv/Download/"), QStringLiteral("#1 ?x=1&y.flv"), QStringLiteral("/srv/Download/#1 ?x=1&y.flv")},
        {QStringLiteral("/srv/Download/"), QStringLiteral("-e http:x.flv"), QStringLiteral("/srv/Download/-e http:x.flv")},
    };
    for (const PlayCase& play : cases) {
        SCOPED_TRACE(play.name.toStdString());
        // Cleared for each case, so a case only sees what its own Play opened.
        opened.clear();
        // AddRow returns the key the row really got, which Click then looks up.
        const QString key = window->Downloads().AddRow({QStringLiteral("Key1"), play.name, QStringLiteral("Finished!  1.00MB"),
                                                        play.path, QStringLiteral("http://192.0.2.7/clip.flv"), play.name,
                                                        NoConversion});
        Click(key);
        MenuItem(*window, "mnuPlay")->trigger();
        EXPECT_EQ(opened, QStringList {play.opened});
    }
}

// The click sets the finished row's commands, and the row is then removed, so every button still
// looks on while there is no row left for it to act on.
TEST_F(frmMainListTest, WithNoRowsTheButtonsChangeNothing)
{
    const QString key = window->Downloads().AddRow({QStringLiteral("Key1"), QStringLiteral("clip.flv"),
                                                    QStringLiteral("Finished!  1.00MB"), SaveFolder(),
                                                    QStringLiteral("http://192.0.2.7/clip.flv"), QStringLiteral("clip.flv"),
                                                    NoConversion});
    Click(key);
    window->Downloads().RemoveRow(key);
    const QString before = Commands();
    ASSERT_EQ(before, QStringLiteral("Start Delete Location | Resume Play Delete Location"));
    Press("SpeedBtnStart");
    Press("SpeedBtnLocation");
    // The Stop slot is called directly, because its button is off for a finished row.
    window->SpeedBtnStop_Click();
    Press("SpeedBtnDelete");
    EXPECT_EQ(Commands(), before);
    // Neither Location nor anything else opened a path.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(window->Downloads().Count(), 0);
    EXPECT_EQ(window->Scheduler().ProcessCount(), 0);
}

// The Start button re-checks the selection when the pointer enters it, so a choice taken back by
// control-click turns Start off on the next entry, not before.
TEST_F(frmMainListTest, EnteringStartWithNoRowChosenDisablesIt)
{
    const QString key = window->Downloads().AddRow({QStringLiteral("Key1"), QStringLiteral("clip.flv"),
                                                    QStringLiteral("Finished!  1.00MB"), SaveFolder(),
                                                    QStringLiteral("http://192.0.2.7/clip.flv"), QStringLiteral("clip.flv"),
                                                    NoConversion});
    PictureButton* start = Button(*window, "SpeedBtnStart");
    Click(key);
    // Counts MouseLeave, so the test knows the pointer has really left Start before coming back to
    // it.
    QSignalSpy left(start, &PictureButton::MouseLeave);
    QTest::mouseMove(start);
    EXPECT_TRUE(start->Enabled()) << "a row is chosen";
    QTest::mouseMove(Button(*window, "SpeedBtnDelete"));
    // Moving to the Delete button makes the pointer leave Start; the wait is up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&left] { return left.count() == 1; }, 5000));

    // A control-click takes the choice back.
    const QRect place = window->listviewDownload()->visualRect(window->Downloads().index(0, 0));
    // In single selection, a control-click on the chosen row deselects it.
    QTest::mouseClick(window->listviewDownload()->viewport(), Qt::LeftButton, Qt::ControlModifier, place.center());
    ASSERT_TRUE(window->listviewDownload()->selectionModel()->selectedRows().isEmpty());
    // Taking the choice back leaves Start's state alone until the pointer comes in again.
    ASSERT_TRUE(start->Enabled());
    QTest::mouseMove(start);
    EXPECT_FALSE(start->Enabled());
}

// An unknown convert type produces exactly one warning with the type's text. The job then ends,
// the row keeps its original name and the downloaded file stays.
TEST_F(frmMainListTest, AFormatTheConverterDoesNotKnowIsShownAsAWarning)
{
    const QString key = Offer(nginx->Url(QStringLiteral("/media/clip.flv")), QStringLiteral("clip.flv"),
                              QStringLiteral("Nonsense (*.xyz)"));
    // warnings collects the fixture's warning messages; the test waits until the first one
    // arrives.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !warnings.isEmpty(); }, TransferMs)) << Status(key).toStdString();
    EXPECT_EQ(warnings, QStringList {QStringLiteral("Not Supported: Error: Nonsense (*.xyz) is not defined.")});
    // The job is over once no process is left.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->Scheduler().ProcessCount() == 0; }, 5000));
    EXPECT_EQ(window->Downloads().Find(key)->Name, QStringLiteral("clip.flv"));
    EXPECT_TRUE(QFileInfo::exists(SaveFolder() + QStringLiteral("clip.flv"))) << "the download is kept";
}

// On exit with jobs running, the window asks once; after a yes it cancels every running job,
// starts none of the queued ones, closes offer windows that are still hidden, and refuses new
// offers.
TEST_F(frmMainListTest, ExitStopsEveryJobStartsNoneAndClosesTheHiddenOfferWindows)
{
    const QStringList keys = StartJobs(5, 1);
    // A detection whose probe gets no answer: its window stays hidden.
    const QString probed = Silent(QStringLiteral("probe.flv"));
    emit window->Sniffer1().OnPacket(MediaRequest("/silent/probe.flv", scripted.Url(QString()).mid(7).toStdString()));
    const QList<QPointer<frmDownload>> offers = OfferWindows();
    ASSERT_EQ(offers.size(), 1);
    ASSERT_FALSE(offers.front()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Downloading(keys[0]); }, TransferMs)) << Status(keys[0]).toStdString();

    // The fixture answers the exit question with yes.
    answerYes = true;
    window->close();
    EXPECT_EQ(questions, QStringList {QStringLiteral("Some jobs are running?\r\nAre you sure you want to exit?")});
    EXPECT_FALSE(window->isVisible());
    for (int job = 0; job < 5; ++job)
        EXPECT_EQ(Status(keys[job]), QStringLiteral("Cancelled!")) << job;
    // The queued sixth job is not started even though slots were freed.
    EXPECT_EQ(Status(keys[5]), QStringLiteral("Waitting...")) << "no job starts once the exit has begun";
    EXPECT_EQ(window->Scheduler().ProcessCount(), 0);
    EXPECT_EQ(window->Scheduler().RunningJobs(), 0);
    // Cancelled jobs keep their partial files.
    EXPECT_EQ(FileSize(SaveFolder() + QStringLiteral("d0.flv")), StalledPart) << "partial files stay";
    // The QPointer becomes null once the hidden offer window has been deleted.
    EXPECT_TRUE(QTest::qWaitFor([&offers] { return offers.front().isNull(); }, 5000)) << "the hidden offer window is closed";
    // After the exit has begun, StartNew accepts no job and returns an empty key.
    EXPECT_TRUE(window->Scheduler().StartNew({SaveFolder(), QStringLiteral("late.flv"), probed, NoConversion},
                                             QTime::currentTime())
                    .isEmpty());
}

// The list from the keyboard: the arrow keys choose rows and the commands
// follow each one exactly as they follow a clicked row.
TEST_F(frmMainListTest, ArrowKeysChooseRowsAndTheCommandsFollowAsForAClick)
{
    // A busy, a finished and a cancelled row, so each step of the keys lands on a different
    // command set.
    AddRows({QStringLiteral("Downloading 1.00MB(45%)"), QStringLiteral("Finished!  1.00MB"),
             QStringLiteral("Cancelled!")});
    // What a click on each row makes of the commands.
    QStringList clicked;
    // Records what a click makes of the commands for each row; these are the values the keys must
    // reproduce.
    for (int row = 0; row < window->Downloads().Count(); ++row) {
        ClickRow(*window, row);
        clicked.append(Commands());
    }
    // Clearing both the selection and the current index makes the first Down pick row 0.
    window->listviewDownload()->selectionModel()->clear();
    window->listviewDownload()->setCurrentIndex(QModelIndex());
    // Turns the buttons off, so each key step must set them on again exactly as a click does.
    PointerOverThePageButtons();

    QTreeView* list = window->listviewDownload();
    list->setFocus();
    const struct {
        Qt::Key key;
        int row;
    } steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_Home, 0},
                 {Qt::Key_End, 2}};
    // Down, Down, Down, Up, Home, End visit rows 0, 1, 2, 1, 0, 2.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        QTest::keyClick(list, step.key);
        // Exactly one row is selected after each step, since the list uses single selection.
        ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(list->selectionModel()->selectedRows().front().row(), step.row);
        EXPECT_EQ(Commands(), clicked[step.row]);
    }
}

// The Delete key is the Delete button: where the button may not act (no row
// chosen, or the pointer rule turned it off) the key changes nothing either,
// and where it acts both leave the same list and the same commands.
TEST_F(frmMainListTest, TheDeleteKeyDoesWhatTheDeleteButtonDoesUnderTheSameRules)
{
    // Each case runs twice, once with the button and once with the key, on a freshly loaded
    // window, and the two outcomes must be the same.
    struct Case {
        const char* name;
        bool chooseRow;
        bool pointerRule;
        bool removes;
    };
    const Case cases[] {
        {"no row chosen", false, false, false},
        {"a row chosen", true, false, true},
        {"a row chosen, then the pointer over the page buttons", true, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QStringList outcomes;
        for (const bool byKey : {false, true}) {
            // Replaces the fixture's window; the old one is destroyed here, and TearDown disposes
            // of the last.
            window = Loaded();
            // As in SetUp, the start timer is stopped for the new window.
            window->tmrStart().stop();
            AddRows({QStringLiteral("Finished!  1.00MB"), QStringLiteral("Cancelled!")});
            // Row 1 is the cancelled row, whose commands include Delete.
            if (test.chooseRow)
                ClickRow(*window, 1);
            if (test.pointerRule)
                PointerOverThePageButtons();
            const QString before = Commands();
            if (byKey)
                QTest::keyClick(window->listviewDownload(), Qt::Key_Delete);
            else
                Press("SpeedBtnDelete");
            // A removal leaves one row of the two.
            EXPECT_EQ(window->Downloads().Count(), test.removes ? 1 : 2) << (byKey ? "key" : "button");
            if (!test.removes) {
                EXPECT_EQ(Commands(), before) << (byKey ? "key" : "button");
            }
            QStringList keys;
            for (int row = 0; row < window->Downloads().Count(); ++row)
                keys.append(window->Downloads().Find(window->Downloads().KeyAt(row))->Status);
            // The outcome joins the statuses, then "/", then the commands, for example "Finished!
            // 1.00MB/…" after row 1 has been removed.
            outcomes.append(keys.join(QLatin1Char(',')) + QLatin1Char('/') + Commands());
        }
        EXPECT_EQ(outcomes[1], outcomes[0]) << "the key differs from the button";
    }
}

// The context-menu key and Shift+F10 are the right click of the keyboard:
// the commands follow the chosen row and its popup opens under it, with its
// items named for a screen reader. Without a chosen row there is no menu.
TEST_F(frmMainListTest, TheMenuKeyOpensThePopupForTheChosenRow)
{
    // A busy row 0 and a finished row 1; the popup is always asked for on row 1.
    AddRows({QStringLiteral("Downloading 1.00MB(45%)"), QStringLiteral("Finished!  1.00MB")});
    QMenu* menu = window->mnuMain();
    QSignalSpy shown(menu, &QMenu::aboutToShow);
    QTreeView* list = window->listviewDownload();
    list->setFocus();

    // With focus on the list and no row chosen, neither key may open the popup.
    QTest::keyClick(list, Qt::Key_Menu);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(shown.count(), 0) << "no row chosen";

    struct Way {
        const char* name;
        std::function<void()> ask;
    };
    // Three ways to ask for the popup from the keyboard: the menu key, Shift+F10, and a keyboard
    // context menu event sent straight to the list.
    const Way ways[] {
        {"menu key", [list] { QTest::keyClick(list, Qt::Key_Menu); }},
        {"Shift+F10", [list] { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); }},
        {"the platform's keyboard context menu event",
         [list] {
             QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
             QApplication::sendEvent(list, &event);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Home then Down chooses row 1 whatever was current before.
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Down);
        PointerOverThePageButtons(); // the menu key sets them again
        // The number of earlier shows, so each way must add exactly one.
        const int before = int(shown.count());
        way.ask();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
        EXPECT_EQ(shown.count(), before + 1);
        EXPECT_EQ(Commands(), QStringLiteral("Start Delete Location | Resume Play Delete Location"));
        const QRect row = list->visualRect(window->Downloads().index(1, 0));
        // The popup's top edge sits at the bottom of the chosen row, mapped to screen coordinates.
        EXPECT_EQ(menu->pos().y(), list->viewport()->mapToGlobal(row.bottomLeft()).y())
            << "the menu opens under the row";
        // Every popup item has an accessible name, and the interactive ones are listed in menu
        // order.
        EXPECT_EQ(AccessibleTree::Nameless(menu), QStringList());
        EXPECT_EQ(AccessibleTree::InteractiveNames(menu),
                  (QStringList {QStringLiteral("Resume"), QStringLiteral("Stop"), QStringLiteral("Play"),
                                QStringLiteral("Delete"), QStringLiteral("Location")}));
        // The popup is closed before the next way is tried.
        menu->close();
    }
}

// A screen reader reads a row's state as the text of its Status cell, which
// follows every change and stays exactly the row's status.
TEST_F(frmMainListTest, AStatusChangeIsReadAsTheStatusCellsText)
{
    // A single row, so cell (0, Status) is the one that SetStatus changes.
    const QString key = window->Downloads().AddRow({QStringLiteral("Key1"), QStringLiteral("clip.flv"),
                                                    QStringLiteral("Connectting..."), SaveFolder(),
                                                    QStringLiteral("http://192.0.2.7/clip.flv"),
                                                    QStringLiteral("clip.flv"), NoConversion});
    // The Status cell is on screen, so it has an accessible cell.
    ASSERT_TRUE(window->listviewDownload()->visualRect(window->Downloads().index(0, DownloadList::Status)).isValid());
    QAccessibleInterface* list = AccessibleTree::Of(window->listviewDownload());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Downloads"));
    // The list's accessible table gives the cells by row and column.
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    for (const QString& status : {QStringLiteral("Downloading 12.34MB(45%)"), QStringLiteral("Convertting (7%)"),
                                  QStringLiteral("Finished! 8.02MB")}) {
        window->Downloads().SetStatus(key, status);
        // The cell is fetched again after each change, and its name must equal the new status
        // exactly.
        QAccessibleInterface* cell = table->cellAt(0, DownloadList::Status);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), status);
    }
}

} // namespace
