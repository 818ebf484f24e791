/*
 * Tests the offer window frmDownload against a local nginx serving files of chosen sizes. A
 * detection is a window that is loaded, kept hidden, and given a URL; the window proposes a name
 * and formats from the URL at once, then probes the file and either emits Offered and shows itself
 * on top, or closes unseen. The fixture connects each window to a shared OfferRule, the program's
 * folder combo, a real DownloadList with its DownloadScheduler, and dialog callbacks that record
 * questions and return answers the test sets. Detections live in the fixture, so counts outlast
 * their windows; TearDown deletes the windows still alive before shutting the scheduler down.
 */
#include "AccessibleTree.h"
#include "app/frmDownload.h"
#include "convert/ConversionPresets.h"
#include "download/DownloadList.h"
#include "download/DownloadScheduler.h"
#include "download/OfferRule.h"
#include "download/StatusText.h"
#include "download/StringOperation.h"
#include "platform/AppPaths.h"
#include "support/NginxServer.h"
#include "ui/controls/ComboXP.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/TextEX.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Failures show texts as texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The bound on each wait for a probe, a close or a saved file.
constexpr int SettleMs = 15000;

// The name proposed when the URL gives none: the time of day as six digits, HHmmss.
const QRegularExpression TimeOfDayName(QStringLiteral("^\\d{6}$"));
// Matches e.g. "Disk Space:12.34GB" or "Disk Space:7GB": a whole number with at most two decimals.
const QRegularExpression DiskSpaceText(QStringLiteral("^Disk Space:\\d+(\\.\\d{1,2})?GB$"));

// NoConversion("flv") gives "Original Format(No Conversion)(*.flv)", the entry that leads the
// formats of a detected .flv file.
QString NoConversion(const QString& extension)
{
    return QStringLiteral("Original Format(No Conversion)(*.%1)").arg(extension);
}

// Two overloads read a ComboXP and a QComboBox into the same form, so the window's folder list can
// be compared with the program's.
QStringList Entries(const ComboXP& combo)
{
    QStringList entries;
    for (int index = 0; index < combo.ListCount(); ++index)
        entries.append(combo.List(index));
    return entries;
}

QStringList Entries(const QComboBox& combo)
{
    QStringList entries;
    for (int index = 0; index < combo.count(); ++index)
        entries.append(combo.itemText(index));
    return entries;
}

// Other_Control is the Cc category, so \n, \r, \t, \x01, \x1b and \x7f all count.
bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Counts the times a window is shown, for windows that are gone by the time
// the test looks.
class ShowCounter : public QObject {
public:
    // Lives in the Detection, not the window, so the count can still be read after the window is
    // deleted.
    int shows = 0;

protected:
    // Returning false lets the show event through; the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// One detection as the main window makes it: a loaded hidden window that is
// given the URL, watched until it offers its file or is gone.
struct Detection {
    QPointer<frmDownload> window;
    int offers = 0;
    ShowCounter shown;

    // The probe's outcome is known: the window was either deleted or made an offer.
    bool Settled() const { return window.isNull() || offers > 0; }
    // Closed without an offer and without ever being shown.
    bool Dropped() const { return window.isNull() && offers == 0 && shown.shows == 0; }
};

// The windows of a program in a temporary folder: the program-wide folder
// list filled as the main window fills it, a real download list with its
// scheduler, and the dialogs answered by the test.
class frmDownloadTest : public testing::Test {
protected:
    // One server for the whole suite, with sizes around the offer threshold of 204800 bytes (small
    // is one byte under it, least exactly on it); clip.flv and elsewhere/same.mp4 share 300000
    // bytes for the repeat rule, and other.flv is one byte larger; each file gets its own seed.
    static void SetUpTestSuite()
    {
        nginx = std::make_unique<NginxServer>();
        if (!nginx->Start())
            FAIL() << nginx->error().toStdString();
        nginx->AddFile(QStringLiteral("media/small.flv"), 204799, 1);
        nginx->AddFile(QStringLiteral("media/least.flv"), 204800, 2);
        nginx->AddFile(QStringLiteral("media/large.flv"), 5000000, 3);
        nginx->AddFile(QStringLiteral("media/clip.flv"), 300000, 4);
        nginx->AddFile(QStringLiteral("elsewhere/same.mp4"), 300000, 5);
        nginx->AddFile(QStringLiteral("media/other.flv"), 300001, 6);
    }
    // The server outlives every test and is released after the last one.
    static void TearDownTestSuite() { nginx.reset(); }

    void SetUp() override
    {
        appPath = programFolder.path() + QLatin1Char('/');
        // The default save folder in the SafeFolderPath form, which is how the window's folder
        // combo shows it.
        defaultFolder = StringOperation::SafeFolderPath(AppPaths::DefaultSaveFolder(appPath));
        mainFolders.addItem(defaultFolder);
        // Clear is an entry of the folder list itself; choosing it resets both lists (see
        // ClearLeavesBothLists).
        mainFolders.addItem(QStringLiteral("Clear"));
        // The save folder in the form a row's Path takes.
        savePath = StringOperation::SafeFolderPath(saveFolder.path());
    }

    void TearDown() override
    {
        // Windows that closed have already deleted themselves and read null here, and deleting
        // null does nothing; windows still alive are deleted before the scheduler stops.
        for (const std::unique_ptr<Detection>& detection : detections)
            delete detection->window.data();
        scheduler.Shutdown();
    }

    // No media is set, so these windows carry no browser headers.
    frmDownload::Environment Environment()
    {
        frmDownload::Environment environment;
        environment.appPath = appPath;
        environment.mainFolderList = &mainFolders;
        environment.offerRule = &offerRule;
        environment.scheduler = &scheduler;
        // Every overwrite question is recorded and answered with answerYes.
        environment.confirmOverwrite = [this](const QString& text) {
            questions.append(text);
            return answerYes;
        };
        environment.browseForFolder = [this] { return browseAnswer; };
        environment.showWarning = [](const QString&, const QString&) {};
        return environment;
    }

    Detection& Loaded()
    {
        // Each Detection sits behind a unique_ptr, so the reference captured by the Offered lambda
        // stays valid when the vector grows.
        auto& detection = *detections.emplace_back(std::make_unique<Detection>());
        detection.window = new frmDownload(Environment());
        // The filter goes in before Form_Load, so a show during loading is counted too.
        detection.window->installEventFilter(&detection.shown);
        QObject::connect(detection.window, &frmDownload::Offered, [&detection] { ++detection.offers; });
        detection.window->Form_Load();
        detection.window->Waitting = false;
        return detection;
    }

    Detection& Detect(const QString& url)
    {
        Detection& detection = Loaded();
        // Setting the URL label is what makes the window propose a name and start its probe.
        detection.window->lblURL()->setText(url);
        return detection;
    }

    // A detection of a served file that is offered.
    frmDownload* Offered(const QString& path)
    {
        Detection& detection = Detect(nginx->Url(path));
        // EXPECT rather than ASSERT, so the window is returned even when it was not offered;
        // callers ASSERT on the pointer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return detection.Settled(); }, SettleMs));
        EXPECT_EQ(detection.offers, 1) << path.toStdString();
        return detection.window;
    }

    // Picks an entry by its text; a missing entry is a fatal failure of the calling test.
    static void Choose(ComboXP& combo, const QString& entry)
    {
        const int index = int(Entries(combo).indexOf(entry));
        ASSERT_GE(index, 0) << entry.toStdString();
        combo.setListIndex(index);
    }

    // inline static, so one server is shared by every test of the suite.
    static inline std::unique_ptr<NginxServer> nginx;
    QTemporaryDir programFolder;
    QTemporaryDir saveFolder;
    QString appPath;
    QString defaultFolder;
    QString savePath;
    QComboBox mainFolders;
    OfferRule offerRule;
    DownloadList list;
    // Declared after list because it is built on it.
    DownloadScheduler scheduler {list};
    QStringList questions;
    // An overwrite question is answered No unless a test sets this.
    bool answerYes = false;
    // Empty by default, which the window treats as a cancelled choice and falls back on the
    // default folder.
    QString browseAnswer;
    std::vector<std::unique_ptr<Detection>> detections;
};

TEST_F(frmDownloadTest, LoadsHiddenCentredWithTheProgramsFoldersAndEveryPreset)
{
    // Even with another folder first in the program's list, the window shows the default folder as
    // its choice while listing every entry in the same order.
    mainFolders.insertItem(0, savePath);
    // No URL is given, so the window stays hidden.
    frmDownload* window = Loaded().window;

    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Strandle"));
    EXPECT_EQ(window->size(), QSize(445, 250));
    EXPECT_TRUE(window->windowFlags().testFlags(Qt::FramelessWindowHint | Qt::Tool));
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    // Centred within a pixel, since halving an odd difference (such as the 445-pixel width)
    // rounds.
    EXPECT_LE((window->geometry().center() - window->screen()->geometry().center()).manhattanLength(), 1);

    EXPECT_EQ(window->ComboTargetPath()->Text(), defaultFolder);
    EXPECT_EQ(Entries(*window->ComboTargetPath()), Entries(mainFolders));
    EXPECT_TRUE(DiskSpaceText.match(window->lblDiskSpace()->text()).hasMatch())
        << window->lblDiskSpace()->text().toStdString();
    // Without a URL there is no original-format entry, only the full preset list.
    EXPECT_EQ(Entries(*window->ComboConvertType()), ConversionPresets::FormatList());
}

// Whether a file is offered depends on the size its server announces.
TEST_F(frmDownloadTest, OffersAFileOfAtLeast204800BytesOnTopWithItsSizeCut)
{
    struct Case {
        const char* path;
        bool offered;
        const char* sizeText;
    };
    // Sizes are cut to two decimals of a MB of 1048576 bytes, not rounded: 204800 bytes is 0.1953
    // MB, shown as 0.19, and 5000000 bytes is 4.768 MB, shown as 4.76 rather than 4.77.
    const Case cases[] {
        {"/media/small.flv", false, ""},
        {"/media/least.flv", true, "File Size:0.19MB"},
        {"/media/large.flv", true, "File Size:4.76MB"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        // A fresh rule per case, so one case's offered size cannot make the next case a repeat.
        offerRule = OfferRule();
        Detection& detection = Detect(nginx->Url(QLatin1String(test.path)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return detection.Settled(); }, SettleMs));
        if (!test.offered) {
            EXPECT_TRUE(detection.Dropped());
            // Nothing offered, so the rule still holds no last size.
            EXPECT_EQ(offerRule.LastFileSize(), 0);
            continue;
        }
        frmDownload* window = detection.window;
        EXPECT_EQ(detection.offers, 1);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(window->lblFileSize()->text(), QLatin1String(test.sizeText));
        // Cancel closes the window, which then deletes itself.
        window->CmdCancelDownload_Click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return detection.window.isNull(); }, SettleMs));
    }
}

TEST_F(frmDownloadTest, ASecondFileOfTheSameSizeIsDroppedWhateverItsUrl)
{
    Detection& first = Detect(nginx->Url(QStringLiteral("/media/clip.flv")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.Settled(); }, SettleMs));
    EXPECT_EQ(first.offers, 1);

    // Same 300000 bytes as clip.flv, under another path and extension: dropped as a repeat.
    Detection& same = Detect(nginx->Url(QStringLiteral("/elsewhere/same.mp4")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return same.Settled(); }, SettleMs));
    EXPECT_TRUE(same.Dropped());

    Detection& other = Detect(nginx->Url(QStringLiteral("/media/other.flv")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.Settled(); }, SettleMs));
    EXPECT_EQ(other.offers, 1);
    // The rule holds the size of the last offered file.
    EXPECT_EQ(offerRule.LastFileSize(), 300001);
}

TEST_F(frmDownloadTest, AFileWhoseSizeCannotBeLearntClosesTheWindowUnseen)
{
    // A 404 from the server and a file: URL both leave the size unknown.
    for (const QString& url : {nginx->Url(QStringLiteral("/media/missing.flv")),
                               QStringLiteral("file:///etc/hostname.flv")}) {
        SCOPED_TRACE(url.toStdString());
        Detection& detection = Detect(url);
        ASSERT_TRUE(QTest::qWaitFor([&] { return detection.Settled(); }, SettleMs));
        EXPECT_TRUE(detection.Dropped());
    }
    // Neither detection set a last size.
    EXPECT_EQ(offerRule.LastFileSize(), 0);
}

// The probe's answer is on its way when the window closes: the closed window
// neither comes back nor takes the file's size as the last offer. The wait is
// a plain event loop, as the program's: it delivers the answer before the
// window's deletion, where QTest's waits would delete the window first.
TEST_F(frmDownloadTest, AWindowClosedWhileItsProbeAnswersStaysClosed)
{
    Detection& detection = Loaded();
    frmDownload* window = detection.window;
    int answers = 0;
    // Both connections listen to the first progress signal: one counts it, the other closes the
    // window; the second has the window as context, so it goes away once the window is deleted.
    QObject::connect(&window->Downloader1().Downloader1(), &Downloader::DownloadProgress, [&answers] { ++answers; });
    QObject::connect(&window->Downloader1().Downloader1(), &Downloader::DownloadProgress, window, &QWidget::close);
    // Quits when the window is destroyed, or after SettleMs if it never is.
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(SettleMs, &loop, &QEventLoop::quit);
    window->lblURL()->setText(nginx->Url(QStringLiteral("/media/large.flv")));
    loop.exec();

    ASSERT_TRUE(detection.window.isNull());
    // One answer arrived and the window closed on it, without being shown or recording the size.
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(detection.Dropped());
    EXPECT_EQ(offerRule.LastFileSize(), 0);
}

// The name, its extension and the formats proposed for a URL.
TEST_F(frmDownloadTest, ProposesANameAndTheFormatsFromTheUrl)
{
    struct Case {
        const char* path;
        const char* name; // empty: the time of day
        const char* extension;
        bool audio;
    };
    // The cases set the expected names: "My Holiday Movie Part 2" (23 characters) gives its last
    // eleven, "ovie Part 2"; "Song.Title.Mp3" gives "Song"; a URL whose path ends in a query, or
    // whose last segment has no extension, gives the time of day and flv; extensions are
    // lowercased, and mp3 and wma get the audio presets.
    const Case cases[] {
        {"/videos/clip01.flv", "clip01", "flv", false},
        {"/media/My Holiday Movie Part 2.FLV", "ovie Part 2", "flv", false},
        {"/a/b/Song.Title.Mp3", "Song", "mp3", true},
        {"/music/track.WMA", "track", "wma", true},
        {"/s/stream.rmvb", "stream", "rmvb", false},
        {"/watch?v=abc123", "", "flv", false},
        {"/x/v.flv?start=0", "", "flv", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        // Taken before and after the detection, so a time-of-day name must lie between them;
        // fixed-width HHmmss strings compare in time order.
        const QString before = QTime::currentTime().toString(QStringLiteral("HHmmss"));
        // Read at once, without waiting for the probe: the name, extension and formats come from
        // the URL alone.
        frmDownload* window = Detect(nginx->Url(QLatin1String(test.path))).window;
        const QString after = QTime::currentTime().toString(QStringLiteral("HHmmss"));

        const QString name = window->txtSaveName()->Text();
        // An empty name in the table stands for the time of day.
        if (*test.name == '\0') {
            EXPECT_TRUE(TimeOfDayName.match(name).hasMatch()) << name.toStdString();
            EXPECT_TRUE(before <= name && name <= after) << name.toStdString();
        } else {
            EXPECT_EQ(name, QLatin1String(test.name));
        }
        EXPECT_EQ(window->Tag(), QLatin1String(test.extension));

        const QString original = NoConversion(QLatin1String(test.extension));
        const QStringList presets = test.audio ? ConversionPresets::AudioFormatList() : ConversionPresets::FormatList();
        // The no-conversion entry for the URL's extension leads, followed by the audio or the
        // video presets.
        EXPECT_EQ(Entries(*window->ComboConvertType()), QStringList {original} + presets);
        EXPECT_EQ(window->ComboConvertType()->Text(), original);
    }
}

// Names come from the network and from the keyboard: whatever they hold, the
// file lies in the chosen folder under a name without control characters.
TEST_F(frmDownloadTest, AHostileNameNeverLeavesTheFolderNorHoldsControlCharacters)
{
    struct Case {
        QString path;
        QString typed; // null: the proposed name is kept
    };
    // Encoded and plain parent-directory steps, a name of bare dots, control and escape characters
    // in the path or query, and typed names that climb out, are absolute or hold line breaks.
    const Case cases[] {
        {QStringLiteral("/x/..%2F..%2F..%2Fetc%2Fpasswd.flv"), {}},
        {QStringLiteral("/x/a\x01" "b\nc\td\x7f" "e.flv"), {}},
        {QStringLiteral("/x/..flv"), {}},
        {QStringLiteral("/x/../../evil.mp3"), {}},
        {QStringLiteral("/play?type=\x1b[31m/iflv"), {}},
        {QStringLiteral("/play?type=\x1b[31miflv"), {}},
        {QStringLiteral("/x/clip.flv"), QStringLiteral("../../outside")},
        {QStringLiteral("/x/clip.flv"), QStringLiteral("/etc/passwd")},
        {QStringLiteral("/x/clip.flv"), QStringLiteral("line\nbreak\r\x01")},
    };
    browseAnswer = saveFolder.path();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path.toStdString() + " typed " + test.typed.toStdString());
        Detection& detection = Detect(nginx->Url(test.path));
        frmDownload* window = detection.window;
        // Both the proposed name and the extension are checked before anything is typed.
        for (const QString& proposed : {window->txtSaveName()->Text(), window->Tag()}) {
            EXPECT_FALSE(proposed.contains(QLatin1Char('/'))) << proposed.toStdString();
            EXPECT_FALSE(HasControlCharacter(proposed)) << proposed.toStdString();
        }
        window->BtnBrowse_Click();
        // A null typed value keeps the proposed name; the others replace it.
        if (!test.typed.isNull())
            window->txtSaveName()->setText(test.typed);
        // The row Start adds is at index rows.
        const int rows = list.Count();
        window->CmdStartDownload_Click();

        ASSERT_EQ(list.Count(), rows + 1);
        const std::optional<DownloadRow> row = list.Find(list.KeyAt(rows));
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->Name.contains(QLatin1Char('/'))) << row->Name.toStdString();
        EXPECT_FALSE(HasControlCharacter(row->Name)) << row->Name.toStdString();
        // The saved file's folder is the save folder itself, not one above or below it.
        EXPECT_EQ(QFileInfo(row->Path + row->Name).absolutePath(), QFileInfo(saveFolder.path()).absoluteFilePath());
        // Start closes the window whatever the name was.
        EXPECT_TRUE(QTest::qWaitFor([&] { return detection.window.isNull(); }, SettleMs));
    }
}

TEST_F(frmDownloadTest, StartAddsTheJobsRowClosesTheWindowAndTheFileIsSaved)
{
    struct Case {
        QString typed;
        QString format; // null: the no-conversion entry
    };
    // An empty typed name falls back on a time-of-day name.
    const Case cases[] {
        {QStringLiteral("holiday"), {}},
        {QString(), {}},
    };
    browseAnswer = saveFolder.path();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed.toStdString());
        // The same file is offered in each case, so the rule is reset or it would be dropped as a
        // repeat.
        offerRule = OfferRule();
        QPointer<frmDownload> window = Offered(QStringLiteral("/media/clip.flv"));
        ASSERT_TRUE(window);
        window->BtnBrowse_Click();
        window->txtSaveName()->setText(test.typed);
        const QString format = window->ComboConvertType()->Text();
        const int rows = list.Count();
        // A real mouse click, so the button's click path is tested as well as the slot.
        QTest::mouseClick(window->CmdStartDownload(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, SettleMs));

        // No question was asked: neither holiday.flv nor a time-of-day name exists yet in the save
        // folder.
        EXPECT_TRUE(questions.isEmpty());
        ASSERT_EQ(list.Count(), rows + 1);
        const std::optional<DownloadRow> row = list.Find(list.KeyAt(rows));
        ASSERT_TRUE(row);
        if (test.typed.isEmpty())
            EXPECT_TRUE(TimeOfDayName.match(QFileInfo(row->Name).completeBaseName()).hasMatch()) << row->Name.toStdString();
        else
            EXPECT_EQ(row->Name, test.typed + QStringLiteral(".flv"));
        EXPECT_TRUE(row->Name.endsWith(QLatin1String(".flv")));
        // Without conversion the row's OrignalName is the same as its Name.
        EXPECT_EQ(row->OrignalName, row->Name);
        EXPECT_EQ(row->Path, savePath);
        EXPECT_EQ(row->URL, nginx->Url(QStringLiteral("/media/clip.flv")));
        EXPECT_EQ(row->ConvertType, format);
        EXPECT_EQ(format, NoConversion(QStringLiteral("flv")));

        const QString saved = row->Path + row->Name;
        // Waits for the scheduler to write all 300000 bytes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(saved).size() == 300000; }, SettleMs)) << saved.toStdString();
    }
}

TEST_F(frmDownloadTest, StartingOverAnExistingFileAsksFirstAndNoDropsTheJob)
{
    const QString existing = saveFolder.filePath(QStringLiteral("clip.flv"));
    browseAnswer = saveFolder.path();
    // No first, then Yes; the older file is written again before each round.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        {
            QFile file(existing);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("older file");
        }
        offerRule = OfferRule();
        questions.clear();
        answerYes = yes;
        QPointer<frmDownload> window = Offered(QStringLiteral("/media/clip.flv"));
        ASSERT_TRUE(window);
        window->BtnBrowse_Click();
        // The proposed name clip plus the .flv extension is the existing file's name, so Start has
        // to ask.
        ASSERT_EQ(window->txtSaveName()->Text(), QStringLiteral("clip"));
        window->CmdStartDownload_Click();

        EXPECT_EQ(questions, QStringList {QStringLiteral("This file already exists, do you want to download again?")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, SettleMs));
        // The No round adds no row, so Yes gives the list's first and only row.
        EXPECT_EQ(list.Count(), yes ? 1 : 0);
        if (!yes) {
            QFile file(existing);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Answering No leaves the older file as it was.
            EXPECT_EQ(file.readAll(), QByteArray("older file"));
        } else {
            // The user agreed: the download replaces the file.
            const QString key = list.KeyAt(0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return list.Find(key)->Status.startsWith(QLatin1String("Finished!")); }, SettleMs))
                << list.Find(key)->Status.toStdString();
            EXPECT_EQ(QFileInfo(existing).size(), 300000);
        }
    }
}

// The file shrinks on the server between the offer and the transfer, which
// then brings fewer bytes than the offer announced: the row fails.
TEST_F(frmDownloadTest, AFileShorterThanOfferedFailsItsRow)
{
    nginx->AddFile(QStringLiteral("media/shrinking.flv"), 300002, 7);
    browseAnswer = saveFolder.path();
    QPointer<frmDownload> window = Offered(QStringLiteral("/media/shrinking.flv"));
    ASSERT_TRUE(window);
    window->BtnBrowse_Click();
    // Shrunk after the offer and before Start, so the job finds 1000 bytes where 300002 were
    // announced.
    ASSERT_TRUE(QFile::resize(nginx->Root() + QStringLiteral("/media/shrinking.flv"), 1000));
    window->CmdStartDownload_Click();
    ASSERT_EQ(list.Count(), 1);
    const QString key = list.KeyAt(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.Find(key)->Status.startsWith(QLatin1String("Failed! ")); }, SettleMs));
    // The status names both counts: the bytes received and the bytes announced.
    EXPECT_EQ(list.Find(key)->Status, QStringLiteral("Failed! The server sent 1000 of the 300002 bytes it announced"));
}

TEST_F(frmDownloadTest, CancelClosesTheWindowWithoutARow)
{
    QPointer<frmDownload> window = Offered(QStringLiteral("/media/clip.flv"));
    ASSERT_TRUE(window);
    QTest::mouseClick(window->CmdCancelDownload(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, SettleMs));
    // Cancel adds no row.
    EXPECT_EQ(list.Count(), 0);
}

// A chosen folder goes first into the window's list, and the program's list
// becomes a copy of it; a cancelled choice falls back on the default folder.
TEST_F(frmDownloadTest, BrowseInsertsTheChosenFolderFirstInBothLists)
{
    frmDownload* window = Loaded().window;
    ComboXP& folders = *window->ComboTargetPath();
    // The expected folder is in SafeFolderPath form, built from the same path without the
    // surrounding spaces.
    const QString chosen = StringOperation::SafeFolderPath(saveFolder.filePath(QStringLiteral("new*folder")));

    // The answer is padded with blanks; the window trims them before inserting the folder.
    browseAnswer = QStringLiteral("  ") + saveFolder.filePath(QStringLiteral("new*folder")) + QStringLiteral(" ");
    window->BtnBrowse_Click();
    EXPECT_EQ(folders.Text(), chosen);
    EXPECT_TRUE(DiskSpaceText.match(window->lblDiskSpace()->text()).hasMatch());
    // Inserted first, ahead of the default folder and Clear, and the program's list is made the
    // same.
    EXPECT_EQ(Entries(folders), (QStringList {chosen, defaultFolder, QStringLiteral("Clear")}));
    EXPECT_EQ(Entries(mainFolders), Entries(folders));

    // The same folder again is inserted again.
    window->BtnBrowse_Click();
    // The duplicate is not merged: the list grows to four entries.
    EXPECT_EQ(Entries(folders), (QStringList {chosen, chosen, defaultFolder, QStringLiteral("Clear")}));
    EXPECT_EQ(Entries(mainFolders), Entries(folders));

    // An empty or blank answer is a cancelled choice: the default folder is chosen and nothing is
    // inserted, so the count stays at four.
    for (const QString& cancelled : {QString(), QStringLiteral("   ")}) {
        browseAnswer = cancelled;
        window->BtnBrowse_Click();
        EXPECT_EQ(folders.Text(), defaultFolder);
        EXPECT_EQ(folders.ListCount(), 4);
        EXPECT_EQ(Entries(mainFolders), Entries(folders));
    }
}

TEST_F(frmDownloadTest, ClearLeavesBothListsWithTheDefaultFolderAndClear)
{
    frmDownload* window = Loaded().window;
    ComboXP& folders = *window->ComboTargetPath();
    browseAnswer = saveFolder.path();
    window->BtnBrowse_Click();
    // The chosen folder, the default folder and Clear.
    ASSERT_EQ(mainFolders.count(), 3);

    // Choosing Clear leaves two entries in both lists and selects the default folder.
    Choose(folders, QStringLiteral("Clear"));
    const QStringList cleared {defaultFolder, QStringLiteral("Clear")};
    EXPECT_EQ(Entries(folders), cleared);
    EXPECT_EQ(Entries(mainFolders), cleared);
    EXPECT_EQ(folders.Text(), defaultFolder);
    EXPECT_TRUE(DiskSpaceText.match(window->lblDiskSpace()->text()).hasMatch());
}

TEST_F(frmDownloadTest, ASeparatorLineOfTheFormatsSelectsTheFirstEntry)
{
    frmDownload* window = Detect(nginx->Url(QStringLiteral("/media/clip.flv"))).window;
    ComboXP& formats = *window->ComboConvertType();
    const QStringList entries = Entries(formats);
    const QStringList separators = entries.filter(QStringLiteral("----"));
    // Exactly two separator lines ("----") divide the presets.
    ASSERT_EQ(separators.size(), 2);
    for (const QString& separator : separators) {
        // The last entry is chosen first, so a move back to index 0 can be seen.
        Choose(formats, entries.last());
        ASSERT_NE(formats.ListIndex(), 0);
        // Choosing a separator lands on the first entry instead.
        formats.setListIndex(int(entries.indexOf(separator)));
        EXPECT_EQ(formats.ListIndex(), 0);
        EXPECT_EQ(formats.Text(), entries.first());
    }
}

TEST_F(frmDownloadTest, PressingOnTheTitleDragsTheWindow)
{
    frmDownload* window = Offered(QStringLiteral("/media/clip.flv"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* title = window->findChild<QLabel*>(QStringLiteral("lblTitle"));
    ASSERT_NE(title, nullptr);
    const QPoint start = window->pos();
    // A point inside the title label, in the label's own coordinates.
    const QPointF grab(200, 10);
    const QPointF global = title->mapToGlobal(grab);
    const QPointF moved = global + QPointF(-37, 52);

    // Events are sent straight to the label: a press at the grab point, a move with the left
    // button held, a release at the same spot.
    QMouseEvent press(QEvent::MouseButtonPress, grab, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &press);
    QMouseEvent move(QEvent::MouseMove, title->mapFromGlobal(moved), moved, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, title->mapFromGlobal(moved), moved, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(title, &release);

    // The window moves by exactly the pointer's offset of (-37, 52).
    EXPECT_EQ(window->pos(), start + QPoint(-37, 52));
}

// The layout is made for Tahoma: every label's text, in its own font, ends
// within its label and before the next control, the longest sizes included.
TEST_F(frmDownloadTest, EveryLabelFitsItsPlace)
{
    frmDownload* window = Loaded().window;
    // The widest texts these labels can show: five digits before the decimal point.
    window->lblFileSize()->setText(QStringLiteral("File Size:88888.88MB"));
    window->lblDiskSpace()->setText(QStringLiteral("Disk Space:88888.88GB"));

    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    std::vector<std::pair<QLabel*, QRect>> texts;
    // Labels without text take no space and are skipped.
    for (QLabel* label : labels) {
        if (label->text().isEmpty())
            continue;
        // QFontInfo reports the font actually resolved, so a missing Tahoma shows up as another
        // family.
        const QFontInfo face(label->font());
        EXPECT_EQ(face.family(), QStringLiteral("Tahoma")) << label->objectName().toStdString();
        EXPECT_EQ(face.bold(), label->font().bold()) << label->objectName().toStdString();
        const QRect place = label->geometry();
        // The text's rectangle starts at the label's left edge and is as wide as the text's
        // advance in the label's font.
        texts.emplace_back(label, QRect(place.x(), place.y(),
                                        QFontMetrics(label->font()).horizontalAdvance(label->text()), place.height()));
    }
    // Six labels with text, as the window lays them out.
    ASSERT_EQ(texts.size(), 6u);

    for (const auto& [label, text] : texts) {
        const std::string name = label->objectName().toStdString();
        EXPECT_LE(text.width(), label->width()) << name;
        // Visible direct children other than labels; labels are checked against each other's text
        // rectangles below.
        for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control == label || !control->isVisibleTo(window) || qobject_cast<QLabel*>(control))
                continue;
            EXPECT_FALSE(text.intersects(control->geometry())) << name << " runs under " << control->objectName().toStdString();
        }
        for (const auto& [other, otherText] : texts) {
            if (other == label)
                continue;
            EXPECT_FALSE(text.intersects(otherText)) << name << " runs into " << other->objectName().toStdString();
        }
    }
}

} // namespace

// A screen reader announces the window by its headline when it appears and
// reads every field by its label and every button by its action.
TEST_F(frmDownloadTest, TheOfferAndEveryControlInItHaveAnAccessibleName)
{
    QPointer<frmDownload> window = Offered(QStringLiteral("/media/clip.flv"));
    ASSERT_TRUE(window);

    // The window announces itself by its headline and as a dialog.
    EXPECT_EQ(AccessibleTree::Of(window)->text(QAccessible::Name),
              QStringLiteral("New video or music file has been detected!"));
    EXPECT_EQ(AccessibleTree::Of(window)->role(), QAccessible::Dialog);
    // Nameless lists the controls that lack a name; the list is empty.
    EXPECT_EQ(AccessibleTree::Nameless(window), QStringList());
    struct Named {
        QWidget* control;
        const char* name;
        QAccessible::Role role;
    };
    const Named controls[] {
        {window->ComboConvertType(), "Format", QAccessible::EditableText},
        {window->ComboTargetPath(), "Save to", QAccessible::EditableText},
        {window->txtSaveName(), "File name", QAccessible::EditableText},
        {window->BtnBrowse(), "Browse...", QAccessible::Button},
        {window->CmdStartDownload(), "Start", QAccessible::Button},
        {window->CmdCancelDownload(), "Cancel", QAccessible::Button},
    };
    for (const Named& named : controls) {
        SCOPED_TRACE(named.name);
        // What takes the focus is what the screen reader names.
        QAccessibleInterface* face = AccessibleTree::Of(named.control->focusProxy() ? named.control->focusProxy()
                                                                                    : named.control);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), QLatin1String(named.name));
        EXPECT_EQ(face->role(), named.role);
        // The control itself carries the same name.
        EXPECT_EQ(AccessibleTree::Of(named.control)->text(QAccessible::Name), QLatin1String(named.name));
    }
    // The labels point at their fields.
    const auto labelled = [&](QWidget* field) {
        QStringList labels;
        // Each field's Label relations give the names of the labels pointing at it.
        for (const auto& [label, relation] : AccessibleTree::Of(field)->relations(QAccessible::Label))
            labels.append(label->text(QAccessible::Name));
        return labels;
    };
    EXPECT_EQ(labelled(window->ComboConvertType()), QStringList {QStringLiteral("Format:")});
    // The label's text has two spaces between Save and to.
    EXPECT_EQ(labelled(window->ComboTargetPath()), QStringList {QStringLiteral("Save  to:")});
    EXPECT_EQ(labelled(window->txtSaveName()), QStringList {QStringLiteral("File name:")});

    // The button's action is its click.
    QAccessibleActionInterface* press = AccessibleTree::Of(window->CmdCancelDownload())->actionInterface();
    ASSERT_NE(press, nullptr);
    // The press action closes the window as a click on Cancel would.
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, SettleMs));
}

// The offer takes the keyboard as it appears; Tab goes through the fields in
// the order they are filled in, then to the buttons, and round again.
TEST_F(frmDownloadTest, TheOfferTakesTheKeyboardAndTabGoesFormatSaveToBrowseFileNameStartCancel)
{
    QPointer<frmDownload> window = Offered(QStringLiteral("/media/clip.flv"));
    ASSERT_TRUE(window);
    // The window has to be active before the focus can be checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The order ends on Format again, so the last Tab shows the round trip back to the first
    // field.
    const QWidget* const order[] = {window->ComboConvertType(), window->ComboTargetPath(), window->BtnBrowse(),
                                    window->txtSaveName(),      window->CmdStartDownload(), window->CmdCancelDownload(),
                                    window->ComboConvertType()};
    const auto focusedIn = [](const QWidget* control) {
        const QWidget* focus = QApplication::focusWidget();
        // A composite control can hand the focus to an inner child, so a focused descendant counts
        // as the control.
        return focus && (focus == control || control->isAncestorOf(focus));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedIn(order[0]); }, SettleMs))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
    for (std::size_t step = 1; step < std::size(order); ++step) {
        // Each Tab goes to whatever holds the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(focusedIn(order[step])) << "step " << step << ": "
                                            << QApplication::focusWidget()->objectName().toStdString();
    }
}

// Enter starts and Escape cancels wherever the focus is in the fields; on a
// button Enter and Space are that button's click.
TEST_F(frmDownloadTest, EnterStartsAndEscapeCancelsTheOffer)
{
    using Control = QWidget* (*)(const frmDownload&);
    // Lambdas without captures convert to plain function pointers, so the table can name controls
    // before any window exists.
    const Control format = [](const frmDownload& w) -> QWidget* { return w.ComboConvertType(); };
    const Control saveTo = [](const frmDownload& w) -> QWidget* { return w.ComboTargetPath(); };
    const Control fileName = [](const frmDownload& w) -> QWidget* { return w.txtSaveName(); };
    const Control start = [](const frmDownload& w) -> QWidget* { return w.CmdStartDownload(); };
    const Control cancel = [](const frmDownload& w) -> QWidget* { return w.CmdCancelDownload(); };
    struct Case {
        const char* name;
        Control focus;
        Qt::Key key;
        bool started;
    };
    const Case cases[] {
        {"Enter in Format", format, Qt::Key_Return, true},
        {"keypad Enter in File name", fileName, Qt::Key_Enter, true},
        {"Escape in Save to", saveTo, Qt::Key_Escape, false},
        {"Escape on Start", start, Qt::Key_Escape, false},
        {"Enter on Cancel", cancel, Qt::Key_Return, false},
        {"Space on Start", start, Qt::Key_Space, true},
    };
    browseAnswer = saveFolder.path();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        offerRule = OfferRule();
        QPointer<frmDownload> window = Offered(QStringLiteral("/media/clip.flv"));
        ASSERT_TRUE(window);
        window->BtnBrowse_Click();
        // Named after the row count, so each started case saves under its own name (keys0, keys1,
        // keys2 over the six cases) and no overwrite question comes up.
        const QString name = QStringLiteral("keys%1").arg(list.Count());
        window->txtSaveName()->setText(name);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* control = test.focus(*window);
        // Set as a tab would set it, so the control behaves as if reached by keyboard.
        control->setFocus(Qt::TabFocusReason);
        // The widget that ends up focused is the proxy when there is one.
        QWidget* focusTaker = control->focusProxy() ? control->focusProxy() : control;
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == focusTaker; }, SettleMs));
        const int rows = list.Count();
        QTest::keyClick(QApplication::focusWidget(), test.key);
        // Every key in the table ends the offer, by starting or cancelling.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, SettleMs));
        EXPECT_EQ(list.Count(), rows + (test.started ? 1 : 0));
        EXPECT_TRUE(questions.isEmpty());
        if (test.started) {
            // A started case keeps the typed name plus the file's extension.
            EXPECT_EQ(list.Find(list.KeyAt(rows))->Name, name + QStringLiteral(".flv"));
        }
    }
}

// A focused Browse button takes Enter itself: the folder chooser comes up
// and the offer stays.
TEST_F(frmDownloadTest, EnterOnBrowseBrowsesAndLeavesTheOfferOpen)
{
    QPointer<frmDownload> window = Offered(QStringLiteral("/media/clip.flv"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    int asked = 0;
    browseAnswer = saveFolder.path();
    window->BtnBrowse()->setFocus(Qt::TabFocusReason);
    // Counts the button's own Click, which Enter has to trigger.
    QObject::connect(window->BtnBrowse(), &PictureButton::Click, [&asked] { ++asked; });
    QTest::keyClick(window->BtnBrowse(), Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The chooser's answer is now the window's folder, in SafeFolderPath form.
    EXPECT_EQ(window->ComboTargetPath()->Text(), savePath);
    // Enter on Browse did not start anything.
    EXPECT_EQ(list.Count(), 0);
}
