// The real program beside a real browser: Debian's Chromium opens a page of
// the private nginx whose player element plays real media (made with ffmpeg
// here), and what the browser itself asks for, its Range requests and the
// redirect of a short link among them, is what the capture sees. The offer
// comes up on top; the Format list holds every format for a video and only
// the audio ones for music, and the user picks from it with the mouse; Start
// saves the file as it came, or converts it and deletes the download. Each
// step leaves a screenshot in the folder the log names (STRANDLE_SCREENSHOTS,
// or screenshots in the build tree), and with STRANDLE_README_SCREENSHOTS set,
// the README's picture of an offer.
#include "HeadlessChromium.h"
#include "ProgramOnDisplay.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The arrow of the offer's Format combo (ComboConvertType, 329 pixels wide
// at (80, 66)): 18 x 19 pixels, 19 from the combo's right end, 1 below its top.
constexpr QPoint FormatArrow(80 + 329 - 19 + 18 / 2, 66 + 1 + 19 / 2);

// The preset list: the original format first, then 25 presets, of which the
// last four are audio.
constexpr int AllFormats = 1 + 25;
constexpr int AudioFormats = 1 + 4;
// "MP3 - MPEG Layer-3 Audio (*.mp3)", the first audio preset.
constexpr int MP3Entry = 1;

// Files under this size are never offered.
constexpr qint64 SmallestOffered = 204'800;

// The media folder's pace: a video takes a few seconds, long enough to see it
// downloading.
constexpr int MediaBytesPerSecond = 256 * 1024;

// The browser's first start, and a conversion, may take a while on a busy machine.
constexpr int OfferTimeout = 60000;
constexpr int ConversionTimeout = 60000;

constexpr double SongSeconds = 20;

// A page as a site serves it: a stylesheet, a script, a picture and the player.
const QString PageTemplate = QStringLiteral(
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Today's clip</title>\n"
    "<link rel=\"stylesheet\" href=\"/site.css\"><script src=\"/site.js\" defer></script></head>\n"
    "<body><h1>Today's clip</h1><img src=\"/logo.png\" alt=\"logo\">\n%1\n</body></html>\n");
// The page's script starts its players, as a site's player script does.
const QByteArray PageScript =
    "document.querySelectorAll('video, audio').forEach(player => player.play().catch(() => {}));\n";
const QByteArray PageStyle = "body { font-family: sans-serif; background: #f4f6fa; }\nvideo { width: 320px; }\n";

QString Megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1024 / 1024, 'f', 2) + QStringLiteral("MB");
}

// A row of the open list's picture lit by the pointer: mostly the selection's blue.
bool IsLitRow(const QImage& picture, int y)
{
    int lit = 0;
    for (int x = 0; x < picture.width(); ++x) {
        const QColor colour = picture.pixelColor(x, y);
        if (colour.red() < 100 && colour.green() > 110 && colour.green() < 200 && colour.blue() > 180)
            ++lit;
    }
    return 2 * lit > picture.width();
}

struct Band {
    int top = -1;
    int height = 0;
};

// The first run of lit rows of the open list.
Band LitBand(const QImage& picture)
{
    Band band;
    for (int y = 0; y < picture.height(); ++y) {
        if (IsLitRow(picture, y)) {
            if (band.top < 0)
                band.top = y;
            ++band.height;
        } else if (band.top >= 0) {
            break;
        }
    }
    return band;
}

// A player element of the page, and the file it brings.
struct VideoCase {
    const char* label;
    // What the page's <video> names: the file, or a short link to it.
    const char* source;
    const char* saved;
};

void PrintTo(const VideoCase& row, std::ostream* out)
{
    *out << row.label;
}

const VideoCase VideoCases[] = {
    {"Direct", "/media/clip.mp4", "clip.mp4"},
    {"Redirected", "/watch/movie", "movie.mp4"},
};

struct AudioCase {
    const char* label;
    const char* file;
    const char* encoder;
    // What MP3 leaves: the download as it came when it is MP3 already, or
    // the converted file ("C" and the preset's extension).
    const char* result;
    bool converted;
};

void PrintTo(const AudioCase& row, std::ostream* out)
{
    *out << row.label;
}

const AudioCase AudioCases[] = {
    {"Mp3IsKeptAsItCame", "song.mp3", "libmp3lame", "song.mp3", false},
    {"WmaIsConvertedToMp3", "tune.wma", "wmav2", "tuneC.mp3", true},
};

class BrowserEndToEnd : public ProgramOnDisplay {
protected:
    BrowserEndToEnd()
        : ProgramOnDisplay({QStringLiteral("chromium"), QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")},
                           QStringLiteral("browser"))
    {
    }

    void SetUp() override
    {
        ProgramOnDisplay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        nginx_.ServeWebTypes();
        nginx_.LimitRate(QStringLiteral("media"), MediaBytesPerSecond);
        nginx_.Redirect(QStringLiteral("/watch/movie"), QStringLiteral("/media/movie.mp4"));
        ASSERT_TRUE(nginx_.Start()) << nginx_.error().toStdString();
        ASSERT_TRUE(WriteServed(QStringLiteral("site.css"), PageStyle));
        ASSERT_TRUE(WriteServed(QStringLiteral("site.js"), PageScript));
        QImage logo(48, 48, QImage::Format_RGB32);
        logo.fill(QColor(0, 120, 215));
        ASSERT_TRUE(logo.save(nginx_.Root() + QStringLiteral("/logo.png")));
    }

    bool WriteServed(const QString& path, const QByteArray& bytes)
    {
        QFile file(nginx_.Root() + QLatin1Char('/') + path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Makes a served media file with ffmpeg and returns its bytes.
    QByteArray MakeMedia(const QString& path, const QStringList& arguments)
    {
        const QString file = nginx_.Root() + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(file).path());
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments
                         + QStringList {file});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
            ADD_FAILURE() << "ffmpeg could not make " << path.toStdString() << ": "
                          << ffmpeg.readAll().toStdString();
            return {};
        }
        QFile made(file);
        return made.open(QIODevice::ReadOnly) ? made.readAll() : QByteArray();
    }

    // Five seconds of a test picture and a tone, H.264 and AAC in MP4.
    QByteArray MakeVideo(const QString& path)
    {
        return MakeMedia(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=320x240:rate=25:duration=5"), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=440:duration=5"), QStringLiteral("-c:v"),
                                QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-qp"),
                                QStringLiteral("12"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                QStringLiteral("-movflags"), QStringLiteral("+faststart"), QStringLiteral("-shortest")});
    }

    // A tone of SongSeconds with the encoder given.
    QByteArray MakeSong(const QString& path, const QString& encoder)
    {
        return MakeMedia(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=660:duration=%1").arg(SongSeconds), QStringLiteral("-c:a"),
                                encoder, QStringLiteral("-b:a"), QStringLiteral("128k")});
    }

    // Serves a page holding the player element and opens it in the browser.
    void BrowsePage(const QString& player)
    {
        ASSERT_TRUE(WriteServed(QStringLiteral("page.html"), PageTemplate.arg(player).toUtf8()));
        ASSERT_TRUE(browser_.Open(nginx_.Url(QStringLiteral("/page.html")))) << "chromium did not start";
    }

    QString WaitForOffer()
    {
        const QString offer = WaitForWindowOfSize(OfferWindowSize, OfferTimeout);
        EXPECT_FALSE(offer.isEmpty()) << "no offer came up; " << log_.toStdString() << "\nchromium: "
                                      << browser_.Log().toStdString();
        return offer;
    }

    bool MoveTo(QPoint at)
    {
        return XDoTool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}).exitCode == 0;
    }

    // The Format combo's open list, measured from the row the pointer lights.
    struct OpenList {
        QString window;
        QRect place;
        int top = 0;
        int rowHeight = 0;
        int entries = 0;
        QDeadlineTimer settled;
    };

    // Clicks the Format combo's arrow: the list opens under the combo and
    // stays open once the button is up. Points at its first entry to learn
    // the rows' height, and from it the number of entries.
    void ClickFormatArrow(const QString& offer, OpenList& list)
    {
        ASSERT_TRUE(PointAt(offer, FormatArrow));
        ASSERT_EQ(XDoTool({QStringLiteral("click"), QStringLiteral("1")}).exitCode, 0);
        list.window = WaitForOtherWindow();
        ASSERT_FALSE(list.window.isEmpty()) << "the Format list did not open";
        // A click sooner than a double click's interval after the list
        // opened would count as the second half of a double click.
        list.settled = QDeadlineTimer(1000);
        // The list may still be placed and sized after it comes up, and it
        // first lights the entry chosen before: the measure holds once the
        // lit entry is the one under the pointer, in a list that kept its place.
        constexpr int pointerY = 3;
        Band first;
        const auto firstLit = [&] {
            list.place = Geometry(list.window);
            if (!list.place.isValid() || !MoveTo(list.place.topLeft() + QPoint(list.place.width() / 2, pointerY)))
                return false;
            first = LitBand(Picture(list.window));
            return first.top >= 0 && first.top <= pointerY && pointerY < first.top + first.height
                && Geometry(list.window) == list.place;
        };
        ASSERT_TRUE(WaitFor(firstLit, WindowTimeout)) << "pointing at the Format list's first entry did not light it";
        list.top = first.top;
        list.rowHeight = first.height;
        // The list is as high as its entries, with an edge as thick above as below.
        const int inside = list.place.height() - 2 * first.top;
        ASSERT_EQ(inside % first.height, 0) << "a list " << list.place.height() << " pixels high with rows of "
                                            << first.height;
        list.entries = inside / first.height;
    }

    // Moves the pointer onto an entry, waits for it to light, and clicks it:
    // the list closes with that entry chosen.
    void ClickEntry(const OpenList& list, int entry, const QString& step)
    {
        const int top = list.top + entry * list.rowHeight;
        ASSERT_TRUE(MoveTo(list.place.topLeft() + QPoint(list.place.width() / 2, top + list.rowHeight / 2)));
        ASSERT_TRUE(WaitFor([&] { return LitBand(Picture(list.window)).top == top; }, WindowTimeout))
            << "entry " << entry << " did not light";
        EXPECT_TRUE(Screenshot(step));
        QTest::qWait(int(list.settled.remainingTime()));
        ASSERT_TRUE(VisibleWindows().contains(list.window)) << "the Format list closed before an entry was chosen";
        ASSERT_EQ(XDoTool({QStringLiteral("click"), QStringLiteral("1")}).exitCode, 0);
        ASSERT_TRUE(WaitUntilUnmapped(list.window)) << "the Format list stayed open";
    }

    // Presses Start and waits for the offer to go and the row to connect.
    void Start(const QString& offer, const QString& name)
    {
        ASSERT_TRUE(Click(offer, StartButton));
        ASSERT_TRUE(WaitUntilUnmapped(offer)) << "Start left the offer open";
        ASSERT_TRUE(WaitForStatus(name, QStringLiteral("Connectting..."))) << log_.toStdString();
    }

    // ffprobe's word on a file: its container format and its length in seconds.
    static QString Probe(const QString& file)
    {
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                  QStringLiteral("-show_entries"),
                                                  QStringLiteral("format=format_name,duration"), QStringLiteral("-of"),
                                                  QStringLiteral("default=noprint_wrappers=1"), file});
        ffprobe.waitForFinished(30000);
        return QString::fromUtf8(ffprobe.readAllStandardOutput());
    }

    HeadlessChromium browser_;
};

class VideoInAPage : public BrowserEndToEnd, public testing::WithParamInterface<VideoCase> {};

TEST_P(VideoInAPage, IsOfferedWithEveryFormatStartedAndSavedByteForByte)
{
    const VideoCase& row = GetParam();
    const QString name = QString::fromLatin1(row.saved);
    const QString step = QStringLiteral("video-%1-").arg(QLatin1String(row.label).toString().toLower());
    ExpectSavedFile(name);
    const QByteArray served = MakeVideo(QStringLiteral("media/") + name);
    ASSERT_GE(served.size(), SmallestOffered);
    ASSERT_TRUE(StartProgram()) << log_.toStdString();
    ASSERT_NO_FATAL_FAILURE(BrowsePage(QStringLiteral("<video src=\"%1\" autoplay muted controls preload=\"auto\"></video>")
                                           .arg(QLatin1String(row.source))));

    const QString offer = WaitForOffer();
    ASSERT_FALSE(offer.isEmpty());
    EXPECT_TRUE(IsTopmost(offer)) << "the offer is not on top";
    EXPECT_TRUE(Screenshot(step + QStringLiteral("1-offer")));
    if (QLatin1String(row.label) == QLatin1String("Direct"))
        ReadmePicture(offer, QStringLiteral("offer.png"));

    // The Format list offers the file as it is and every preset; keeping it
    // as it is leaves the file untouched.
    OpenList list;
    ASSERT_NO_FATAL_FAILURE(ClickFormatArrow(offer, list));
    EXPECT_EQ(list.entries, AllFormats);
    ASSERT_NO_FATAL_FAILURE(ClickEntry(list, 0, step + QStringLiteral("2-format-list")));
    ASSERT_NO_FATAL_FAILURE(Start(offer, name));

    // The row reads "Downloading" while the body goes to disk as it comes.
    const auto partial = [&] {
        const qint64 size = QFileInfo(SavedFile(name)).size();
        return size > 0 && size < served.size();
    };
    EXPECT_TRUE(WaitFor(partial, StatusTimeout)) << "no part of the file was seen on disk before its end";
    EXPECT_TRUE(Screenshot(step + QStringLiteral("3-downloading")));

    // Saved as it came: the row gives the size offered.
    ASSERT_TRUE(WaitForStatus(name, QStringLiteral("Finished!  ") + Megabytes(served.size()))) << log_.toStdString();
    QFile saved(SavedFile(name));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
    EXPECT_TRUE(saved.readAll() == served) << "the saved file differs from the served one";
    EXPECT_TRUE(Screenshot(step + QStringLiteral("4-finished")));
    CloseProgram(false);
}

INSTANTIATE_TEST_SUITE_P(Pages, VideoInAPage, testing::ValuesIn(VideoCases),
                         [](const testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.label); });

class MusicInAPage : public BrowserEndToEnd, public testing::WithParamInterface<AudioCase> {};

TEST_P(MusicInAPage, OffersOnlyTheAudioFormatsAndSavesItAsMp3)
{
    const AudioCase& row = GetParam();
    const QString name = QString::fromLatin1(row.file);
    const QString result = QString::fromLatin1(row.result);
    const QString step = QStringLiteral("music-%1-").arg(QLatin1String(row.label).toString().toLower());
    ExpectSavedFile(name);
    ExpectSavedFile(result);
    const QByteArray served = MakeSong(QStringLiteral("media/") + name, QString::fromLatin1(row.encoder));
    ASSERT_GE(served.size(), SmallestOffered);
    ASSERT_TRUE(StartProgram()) << log_.toStdString();
    ASSERT_NO_FATAL_FAILURE(
        BrowsePage(QStringLiteral("<audio src=\"/media/%1\" autoplay controls preload=\"auto\"></audio>").arg(name)));

    const QString offer = WaitForOffer();
    ASSERT_FALSE(offer.isEmpty());
    EXPECT_TRUE(IsTopmost(offer)) << "the offer is not on top";
    EXPECT_TRUE(Screenshot(step + QStringLiteral("1-offer")));

    // Music is offered as it is or in the audio formats alone; the user
    // picks MP3 from the list.
    OpenList list;
    ASSERT_NO_FATAL_FAILURE(ClickFormatArrow(offer, list));
    EXPECT_EQ(list.entries, AudioFormats);
    ASSERT_NO_FATAL_FAILURE(ClickEntry(list, MP3Entry, step + QStringLiteral("2-format-list")));
    EXPECT_TRUE(Screenshot(step + QStringLiteral("3-chosen")));
    ASSERT_NO_FATAL_FAILURE(Start(offer, name));

    if (!row.converted) {
        // An MP3 is MP3 already: it stays as it came.
        ASSERT_TRUE(WaitForStatus(result, QStringLiteral("Finished!  ") + Megabytes(served.size()))) << log_.toStdString();
        QFile saved(SavedFile(result));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
        EXPECT_TRUE(saved.readAll() == served) << "the saved file differs from the served one";
    } else {
        // The converted file takes the row's name, and the download goes.
        const QString finished = StatusLine(result, QStringLiteral("Finished! ")).chopped(1);
        const auto ended = [&] { return log_.contains(finished) || log_.contains(QStringLiteral(": Failed! ")); };
        ASSERT_TRUE(WaitFor(ended, ConversionTimeout)) << log_.toStdString();
        ASSERT_TRUE(log_.contains(finished)) << log_.toStdString();
        const qint64 length = QFileInfo(SavedFile(result)).size();
        EXPECT_TRUE(log_.contains(StatusLine(result, QStringLiteral("Finished! ") + Megabytes(length))))
            << "the row does not give the converted file's size " << length << "; " << log_.toStdString();
        EXPECT_FALSE(QFileInfo::exists(SavedFile(name))) << "the download was kept after the conversion";
    }
    const QString probed = Probe(SavedFile(result));
    EXPECT_TRUE(probed.contains(QStringLiteral("format_name=mp3\n"))) << probed.toStdString();
    const qsizetype at = probed.indexOf(QStringLiteral("duration="));
    ASSERT_GE(at, 0) << probed.toStdString();
    EXPECT_NEAR(probed.mid(at + 9).section(QLatin1Char('\n'), 0, 0).toDouble(), SongSeconds, 0.5) << probed.toStdString();
    EXPECT_TRUE(Screenshot(step + QStringLiteral("4-finished")));
    CloseProgram(false);
}

INSTANTIATE_TEST_SUITE_P(Pages, MusicInAPage, testing::ValuesIn(AudioCases),
                         [](const testing::TestParamInfo<AudioCase>& info) { return std::string(info.param.label); });

} // namespace
