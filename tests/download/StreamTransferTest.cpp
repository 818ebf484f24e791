/*
 * Runs StreamTransfer, StreamProbe and DownloadScheduler end to end against a private nginx that
 * serves HLS and DASH movies made by ffmpeg, using the adapter binaries in STRANDLE_BIN_DIR.
 * SetUpTestSuite builds all media and playlists once before the server starts, and the server and
 * a temporary folder holding one copied segment live in statics for the whole suite. Each test
 * gets its own output folder. Fetch connects the transfer's three end signals into an Outcome and
 * spins the event loop until one arrives. OpenWatch uses inotify to prove that a file: segment
 * named in a playlist is never opened.
 */
#include "download/DownloadList.h"
#include "download/DownloadScheduler.h"
#include "download/StatusText.h"
#include "download/StreamProbe.h"
#include "download/StreamTransfer.h"
#include "download/StreamMedia.h"
#include "support/NginxServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

// Lets gtest print QString values as quoted text in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The length of the HLS and DASH movies. Saved files are compared against it to within half a
// second.
constexpr int StreamSeconds = 6;
// The limit for every wait in this file, in milliseconds.
constexpr int TransferLimitMs = 90000;
// The directory of the adapter binaries, given at build time and handed to each transfer, probe
// and scheduler.
const QString Adapter = QStringLiteral(STRANDLE_BIN_DIR);

// Watches one local file for being opened or read, from now on.
class OpenWatch {
public:
    // The inotify descriptor is non-blocking, so Touched returns at once instead of waiting for an
    // event.
    explicit OpenWatch(const QString& path)
        : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Watching is false if either the descriptor or the watch could not be made. The test
        // asserts it, so an empty Touched cannot come from a watch that never existed.
        watching_ = descriptor_ >= 0
                    && inotify_add_watch(descriptor_, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS) >= 0;
    }
    ~OpenWatch() { close(descriptor_); }
    bool Watching() const { return watching_; }
    // Any open or read event queued since construction makes read return bytes. With none queued,
    // the non-blocking read fails and this answers false.
    bool Touched() const
    {
        char events[4096];
        return read(descriptor_, events, sizeof events) > 0;
    }

private:
    int descriptor_;
    bool watching_ = false;
};

// One transfer's end as its events told it.
struct Outcome {
    // "complete" or "error", and empty while the transfer is still running. Fetch waits on this
    // field.
    QString ending;
    // Stays -1 unless Complete was emitted.
    qint64 bytes = -1;
    QString reason;
    // Each list gets one entry per Progress signal, in arrival order, so their sorting can be
    // checked.
    QList<int> percents;
    QList<qint64> sizes;
};

// The streams of the suite on one private nginx: HLS and DASH, a slow HLS
// (for a stop in the middle), and faulty manifests.
class StreamTransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = std::make_unique<NginxServer>();
        const QString root = server_->Root();
        ASSERT_EQ(StreamMedia::MakeHls(root + QStringLiteral("/hls"), QStringLiteral("movie"), StreamSeconds), QString());
        ASSERT_EQ(StreamMedia::MakeDash(root + QStringLiteral("/dash"), QStringLiteral("movie"), StreamSeconds),
                  QString());
        // A 40-second movie served under a rate limit, so a transfer lasts long enough to be
        // stopped midway.
        ASSERT_EQ(StreamMedia::MakeHls(root + QStringLiteral("/slow"), QStringLiteral("movie"), 40), QString());
        ASSERT_EQ(StreamMedia::MakeEncrypted(root + QStringLiteral("/drm/locked.mp4"), 4), QString());
        local_ = std::make_unique<QTemporaryDir>();
        // The copied segment lies outside the server root, so it can only be reached through a
        // file: address.
        ASSERT_TRUE(QFile::copy(root + QStringLiteral("/hls/movie0.ts"), LocalSegment()));
        Write(QStringLiteral("drm/drm.m3u8"), "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\nlocked.mp4\n#EXT-X-ENDLIST\n");
        // The playlist mixes a file: segment with a normal relative one.
        Write(QStringLiteral("bad/local.m3u8"),
              "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nfile://" + QFile::encodeName(LocalSegment())
                  + "\n#EXTINF:2.0,\n../hls/movie1.ts\n#EXT-X-ENDLIST\n");
        Write(QStringLiteral("bad/broken.m3u8"), "this is no playlist\n");
        // The second segment does not exist on the server, so the stream breaks partway.
        Write(QStringLiteral("bad/missing.m3u8"),
              "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n../hls/movie0.ts\n#EXTINF:2.0,\ngone.ts\n"
              "#EXT-X-ENDLIST\n");
        server_->LimitRate(QStringLiteral("slow"), 20000);
        // HTTPS is served with a certificate the transfer does not trust.
        server_->EnableHttps();
        // All files must exist before the server starts.
        ASSERT_TRUE(server_->Start()) << server_->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        // The server is shut down before the folder it may read is deleted.
        server_.reset();
        local_.reset();
    }

    // Paths are relative to the server root, and missing folders are created. A failed ASSERT here
    // only returns from Write.
    static void Write(const QString& path, const QByteArray& text)
    {
        QFile file(server_->Root() + QLatin1Char('/') + path);
        QDir().mkpath(QFileInfo(file).path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QString LocalSegment() { return local_->filePath(QStringLiteral("local.ts")); }

    // Runs one transfer of url into name to its end.
    Outcome Fetch(const QString& url, const QString& name, const RequestHeaders& headers = {})
    {
        // The transfer lives in this scope, so the lambdas below may capture outcome by reference.
        StreamTransfer transfer;
        transfer.setApplicationDirectory(Adapter);
        Outcome outcome;
        QObject::connect(&transfer, &StreamTransfer::Progress, [&](qint64 bytes, int percent) {
            outcome.sizes << bytes;
            outcome.percents << percent;
        });
        QObject::connect(&transfer, &StreamTransfer::Complete, [&](qint64 bytes, const QString&) {
            outcome.ending = QStringLiteral("complete");
            outcome.bytes = bytes;
        });
        QObject::connect(&transfer, &StreamTransfer::Error, [&](const QString&, const QString& reason) {
            outcome.ending = QStringLiteral("error");
            outcome.reason = reason;
        });
        transfer.Begin(url, headers, folder_.filePath(name));
        // On timeout the expectation fails, but the outcome is still returned with an empty
        // ending.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !outcome.ending.isEmpty(); }, TransferLimitMs)) << url.toStdString();
        return outcome;
    }

    static std::unique_ptr<NginxServer> server_;
    static std::unique_ptr<QTemporaryDir> local_;
    // Each test has its own output folder, so names never collide between tests.
    QTemporaryDir folder_;
};

std::unique_ptr<NginxServer> StreamTransferTest::server_;
std::unique_ptr<QTemporaryDir> StreamTransferTest::local_;

// Both manifest kinds become one MP4 with picture and sound, as long as the
// source (AAC from MPEG-TS included); progress only grows, reaches the end
// and counts the bytes in the file.
TEST_F(StreamTransferTest, ManifestsBecomePlayableMp4OfTheSourceLength)
{
    for (const QString& path : {QStringLiteral("/hls/movie.m3u8"), QStringLiteral("/dash/movie.mpd")}) {
        SCOPED_TRACE(path.toStdString());
        // Adding the suffix to the name gives "moviem3u8.mp4" and "moviempd.mp4", so the two
        // results stay apart.
        const QString name = QFileInfo(path).baseName() + QFileInfo(path).suffix() + QStringLiteral(".mp4");
        const Outcome outcome =
            Fetch(server_->Url(path), name, {QStringLiteral("http://127.0.0.1/page.html"), QStringLiteral("Agent/1"), {}});
        ASSERT_EQ(outcome.ending, QStringLiteral("complete")) << outcome.reason.toStdString();
        const QString saved = folder_.filePath(name);
        EXPECT_EQ(outcome.bytes, QFileInfo(saved).size());
        EXPECT_NEAR(StreamMedia::ProbedSeconds(saved), StreamSeconds, 0.5);
        EXPECT_EQ(StreamMedia::ProbedTracks(saved), QStringLiteral("video,audio"));
        ASSERT_FALSE(outcome.percents.isEmpty());
        // The last progress report only has to reach 90 percent, not 100.
        EXPECT_GE(outcome.percents.last(), 90);
        // is_sorted checks that progress never goes down, while equal steps are allowed.
        EXPECT_TRUE(std::is_sorted(outcome.percents.begin(), outcome.percents.end()));
        EXPECT_TRUE(std::is_sorted(outcome.sizes.begin(), outcome.sizes.end()));
        EXPECT_LE(outcome.sizes.last(), outcome.bytes);
    }
}

// What a page may name: each fails with its reason in words, and a file:
// segment is never opened, not even while the rest is copied.
TEST_F(StreamTransferTest, FaultyStreamsFailWithTheirReason)
{
    const struct {
        QString url;
        QString reason;
    } cases[] = {
        {server_->Url(QStringLiteral("/bad/local.m3u8")), QStringLiteral("not on whitelist")},
        {server_->Url(QStringLiteral("/bad/broken.m3u8")), QStringLiteral("Invalid data")},
        {server_->Url(QStringLiteral("/bad/missing.m3u8")), QStringLiteral("part of the stream could not be read")},
        {server_->Url(QStringLiteral("/drm/drm.m3u8")), QStringLiteral("(DRM)")},
        {server_->Url(QStringLiteral("/none.m3u8")), QStringLiteral("404")},
        // Verification is on: a certificate nobody trusts is refused.
        {server_->HttpsUrl(QStringLiteral("/hls/movie.m3u8")), QStringLiteral("certificate failed verification")},
        {QStringLiteral("-i"), QStringLiteral("refused address")},
        {QStringLiteral("file://") + LocalSegment(), QStringLiteral("refused address")},
        {QStringLiteral("ftp://127.0.0.1/movie.m3u8"), QStringLiteral("refused address")},
        {server_->Url(QStringLiteral("/hls/movie.m3u8 -f")), QStringLiteral("refused address")},
    };
    // The watch starts before any case runs, so an open by any of them shows up in the final
    // check.
    const OpenWatch watch(LocalSegment());
    ASSERT_TRUE(watch.Watching());
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.url.toStdString());
        // Each case writes to its own file name.
        const Outcome outcome = Fetch(test.url, QStringLiteral("fault%1.mp4").arg(index++));
        EXPECT_EQ(outcome.ending, QStringLiteral("error"));
        EXPECT_FALSE(outcome.reason.isEmpty());
        EXPECT_TRUE(outcome.reason.contains(test.reason)) << outcome.reason.toStdString();
    }
    EXPECT_FALSE(watch.Touched());
}

// A header value that would end its line early is refused whole: it cannot
// add a header of its own (a Cookie) to the requests.
TEST_F(StreamTransferTest, HeaderValuesThatBreakLinesAreRefused)
{
    // The CRLF in the referer would start a Cookie header of its own. The whole request must fail
    // instead.
    const Outcome outcome = Fetch(server_->Url(QStringLiteral("/hls/movie.m3u8")), QStringLiteral("header.mp4"),
                                  {QStringLiteral("http://x/\r\nCookie: stolen=1"), {}, {}});
    EXPECT_EQ(outcome.ending, QStringLiteral("error"));
    EXPECT_TRUE(outcome.reason.contains(QStringLiteral("refused referer"))) << outcome.reason.toStdString();
}

// Stop in the middle: Cancelled comes before Cancel returns, and the file
// keeps a playable part of the stream.
TEST_F(StreamTransferTest, StopInTheMiddleKeepsAPlayablePart)
{
    StreamTransfer transfer;
    transfer.setApplicationDirectory(Adapter);
    QSignalSpy progress(&transfer, &StreamTransfer::Progress);
    QSignalSpy cancelled(&transfer, &StreamTransfer::Cancelled);
    QSignalSpy ended(&transfer, &StreamTransfer::Complete);
    const QString saved = folder_.filePath(QStringLiteral("stopped.mp4"));
    transfer.Begin(server_->Url(QStringLiteral("/slow/movie.m3u8")), {}, saved);
    // Two progress reports mean part of the stream has already been written to the file.
    WAIT_UNTIL(progress.count() >= 2, TransferLimitMs);
    EXPECT_TRUE(transfer.Cancel());
    // Checked right after Cancel returns without spinning the event loop, so Cancelled is emitted
    // within the call.
    ASSERT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(transfer.Running());
    // A second Cancel has nothing left to stop and answers false.
    EXPECT_FALSE(transfer.Cancel());
    // Cancelled carries the size of the kept file.
    EXPECT_EQ(cancelled.at(0).at(0).toLongLong(), QFileInfo(saved).size());
    const double seconds = StreamMedia::ProbedSeconds(saved);
    EXPECT_GT(seconds, 0);
    // Shorter than the full 40 seconds, so the stop really came midway.
    EXPECT_LT(seconds, 40);
    EXPECT_EQ(ended.count(), 0);
}

// A file under the name that the transfer did not make is left as it is.
TEST_F(StreamTransferTest, ForeignFileUnderTheNameIsNotWritten)
{
    const QString saved = folder_.filePath(QStringLiteral("taken.mp4"));
    QFile foreign(saved);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("somebody else's");
    foreign.close();
    // The symlink points at the foreign file, so writing through either name would change its
    // content.
    ASSERT_TRUE(QFile::link(saved, folder_.filePath(QStringLiteral("link.mp4"))));
    for (const QString& name : {QStringLiteral("taken.mp4"), QStringLiteral("link.mp4")}) {
        const Outcome outcome = Fetch(server_->Url(QStringLiteral("/hls/movie.m3u8")), name);
        EXPECT_EQ(outcome.ending, QStringLiteral("error")) << name.toStdString();
    }
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    EXPECT_EQ(foreign.readAll(), QByteArray("somebody else's"));
}

// The probe tells the length of a finished stream; nothing for a live one
// (no end in its playlist), and the reason for a faulty one.
TEST_F(StreamTransferTest, ProbeTellsTheLength)
{
    // The playlist has no end tag, so it counts as live and the probe answers 0 seconds.
    Write(QStringLiteral("live/live.m3u8"),
          "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n../hls/movie0.ts\n#EXTINF:2.0,\n../hls/movie1.ts\n");
    const struct {
        QString path;
        double seconds;
        bool answered;
    } cases[] = {
        {QStringLiteral("/hls/movie.m3u8"), StreamSeconds, true},
        {QStringLiteral("/dash/movie.mpd"), StreamSeconds, true},
        {QStringLiteral("/live/live.m3u8"), 0, true},
        {QStringLiteral("/bad/broken.m3u8"), 0, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path.toStdString());
        StreamProbe probe;
        probe.setApplicationDirectory(Adapter);
        QSignalSpy answered(&probe, &StreamProbe::Answered);
        QSignalSpy failed(&probe, &StreamProbe::Failed);
        probe.Begin(server_->Url(test.path), {});
        // Nothing is answered inside Begin. Both signals come only later, from the event loop.
        EXPECT_EQ(answered.count() + failed.count(), 0);
        WAIT_UNTIL(answered.count() + failed.count() > 0, TransferLimitMs);
        ASSERT_EQ(answered.count(), test.answered ? 1 : 0);
        if (test.answered)
            EXPECT_NEAR(answered.at(0).at(0).toDouble(), test.seconds, 0.1);
        else
            EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
    }
}

// A probe that gets no answer in time gives up and leaves no transcoder.
TEST_F(StreamTransferTest, ProbeGivesUpAtItsLimit)
{
    StreamProbe probe;
    probe.setApplicationDirectory(Adapter);
    // With this limit the rate-limited stream does not answer in time.
    probe.SetAnswerLimit(300);
    QSignalSpy failed(&probe, &StreamProbe::Failed);
    probe.Begin(server_->Url(QStringLiteral("/slow/movie.m3u8")), {});
    WAIT_UNTIL(failed.count() == 1, TransferLimitMs);
    // The message text stays the same whatever limit is set.
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("no answer within a minute"));
}

// A stream row of the download list: its status counts megabytes and the
// share of the length, then finishes with the file's size; a faulty stream
// reads "Failed! " and why. Start runs a finished row again into its own file.
TEST_F(StreamTransferTest, StreamRowsRunThroughTheScheduler)
{
    DownloadList list;
    DownloadScheduler scheduler(list);
    scheduler.setApplicationDirectory(Adapter);
    QStringList statuses;
    // Collects every status text the list reports, in order, so the passing "Downloading" texts
    // can be checked afterwards.
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        for (int row = from.row(); row <= to.row(); ++row)
            statuses << list.index(row, DownloadList::Status).data().toString();
    });
    const auto start = [&](const QString& path, const QString& name) {
        // The folder needs its trailing slash here.
        JobRequest request{folder_.path() + QLatin1Char('/'), name, server_->Url(path),
                           QStringLiteral("Original Format(No Conversion)(*.mp4)")};
        request.kind = BrowserMedia::Kind::Stream;
        return scheduler.StartNew(request, QTime::currentTime());
    };
    // Both rows are started at once, and Idle is awaited only afterwards.
    const QString good = start(QStringLiteral("/hls/movie.m3u8"), QStringLiteral("row.mp4"));
    const QString bad = start(QStringLiteral("/bad/local.m3u8"), QStringLiteral("bad.mp4"));
    WAIT_UNTIL(scheduler.Idle(), TransferLimitMs);

    const qint64 size = QFileInfo(folder_.filePath(QStringLiteral("row.mp4"))).size();
    // The final text is built from the real size of the saved file.
    EXPECT_EQ(list.Find(good)->Status, StatusText::Downloaded(size));
    EXPECT_NEAR(StreamMedia::ProbedSeconds(folder_.filePath(QStringLiteral("row.mp4"))), StreamSeconds, 0.5);
    // A stream row's progress text must match the plain download format: megabytes with two
    // decimals and a whole percent.
    const QRegularExpression downloading(QStringLiteral("^Downloading \\d+\\.\\d\\dMB\\(\\d+%\\)$"));
    EXPECT_FALSE(statuses.filter(downloading).isEmpty()) << statuses.join(QLatin1String(" | ")).toStdString();
    EXPECT_TRUE(list.Find(bad)->Status.startsWith(QStringLiteral("Failed! part of the stream could not be read")))
        << list.Find(bad)->Status.toStdString();

    // StartRow runs a finished row again. Only the prefix is checked below, since the new file's
    // size may differ.
    ASSERT_TRUE(scheduler.StartRow(good));
    WAIT_UNTIL(scheduler.Idle(), TransferLimitMs);
    EXPECT_TRUE(list.Find(good)->Status.startsWith(QStringLiteral("Finished!  "))) << list.Find(good)->Status.toStdString();
}

// Stop on a stream row: "Cancelled!" at once, and the slot is free.
TEST_F(StreamTransferTest, StopOnAStreamRow)
{
    DownloadList list;
    DownloadScheduler scheduler(list);
    scheduler.setApplicationDirectory(Adapter);
    JobRequest request{folder_.path() + QLatin1Char('/'), QStringLiteral("slow.mp4"),
                       server_->Url(QStringLiteral("/slow/movie.m3u8")), QStringLiteral("Original Format(No Conversion)(*.mp4)")};
    request.kind = BrowserMedia::Kind::Stream;
    const QString key = scheduler.StartNew(request, QTime::currentTime());
    // Waits until the row is actually transferring before stopping it.
    WAIT_UNTIL(list.Find(key)->Status.startsWith(QStringLiteral("Downloading")), TransferLimitMs);
    EXPECT_TRUE(scheduler.Stop(key));
    // The Cancelled text is set within Stop itself, with no event loop spin in between.
    EXPECT_EQ(list.Find(key)->Status, StatusText::Cancelled());
    EXPECT_EQ(scheduler.RunningJobs(), 0);
}

} // namespace
