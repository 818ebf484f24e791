/*
 * Exercises Downloader against local servers, observing it only through its four signals, its
 * SaveFiles and States tables and the files it leaves on disk. Events records every signal as a
 * text line so that tests can compare logs and wait for an entry while the Qt event loop runs. One
 * nginx instance serves a 500000-byte clip to the whole suite, and ScriptedHttpServer covers a
 * response with no announced size. The cases cover a mixed success and failure batch, cancelling
 * on the first progress report, and deleting the downloader from its own handlers. They also check
 * that a non-HTTP address is refused.
 */
#include "download/Downloader.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// Each signal is turned into one log line, such as "complete 500000 /path", so the order of events
// and the values they carry can be checked with plain string comparisons. The lambdas capture
// this, so an Events must not outlive the downloader's signals or move.
struct Events {
    explicit Events(Downloader& downloader)
    {
        QObject::connect(&downloader, &Downloader::DownloadProgress, [this](qint64 cur, qint64 max, const QString& file) {
            log.append(QStringLiteral("progress %1/%2 %3").arg(cur).arg(max).arg(file));
        });
        QObject::connect(&downloader, &Downloader::DownloadError, [this](const QString& file) {
            log.append(QStringLiteral("error %1").arg(file));
        });
        QObject::connect(&downloader, &Downloader::DownloadComplete, [this](qint64 max, const QString& file) {
            log.append(QStringLiteral("complete %1 %2").arg(max).arg(file));
        });
        QObject::connect(&downloader, &Downloader::DownloadAllComplete, [this](const QStringList& failed) {
            log.append(QStringLiteral("all complete"));
            notDownloaded = failed;
        });
    }

    // Runs the event loop until the entry is logged or 10 seconds pass. It returns quietly on
    // timeout, so callers rely on their later expectations to report the failure.
    void WaitFor(const QString& entry)
    {
        QElapsedTimer clock;
        clock.start();
        while (!log.contains(entry) && clock.elapsed() < 10000)
            QTest::qWait(5);
    }

    QStringList log;
    QStringList notDownloaded;
};

// The server and its clip are shared static state, built once per suite; each test gets its own
// fresh temporary folder.
class DownloaderTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        nginx = std::make_unique<NginxServer>();
        if (!nginx->Start())
            FAIL() << nginx->error().toStdString();
        // Keeps the bytes the server will send so that saved files can be compared with them byte
        // for byte.
        body = nginx->AddFile(QStringLiteral("media/clip.flv"), 500'000, 3);
    }
    static void TearDownTestSuite() { nginx.reset(); }

    static inline std::unique_ptr<NginxServer> nginx;
    static inline QByteArray body;
    QTemporaryDir folder;
};

TEST_F(DownloaderTest, TwoTransfersOneFailingEndInOneAllCompleteListingTheFailure)
{
    Downloader downloader;
    Events events(downloader);
    const QString good = folder.filePath(QStringLiteral("good.flv"));
    const QString bad = folder.filePath(QStringLiteral("bad.flv"));
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), good, 0);
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/none.flv")), bad, 0);
    // Each table starts with one placeholder entry (an empty name, state 0), followed by one entry
    // per started transfer. Here the two transfers show state 255.
    EXPECT_EQ(downloader.SaveFiles(), (QStringList {QString(), good, bad}));
    EXPECT_EQ(downloader.States(), (QList<quint8> {0, 255, 255}));

    events.WaitFor(QStringLiteral("all complete"));
    // Only the end events are kept, since the number of progress lines depends on how the data
    // arrives in chunks.
    QStringList ends = events.log.filter(QRegularExpression(QStringLiteral("^(complete|error|all)")));
    ASSERT_EQ(ends.size(), 3) << events.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ends.back(), QStringLiteral("all complete"));
    ends.removeLast();
    // The two transfers may finish in either order, so they are sorted before comparing; only "all
    // complete" has a fixed place, last.
    ends.sort();
    EXPECT_EQ(ends, (QStringList {QStringLiteral("complete 500000 ") + good, QStringLiteral("error ") + bad}));
    // The failure list passed with DownloadAllComplete has the same leading placeholder as the
    // tables.
    EXPECT_EQ(events.notDownloaded, (QStringList {QString(), bad}));
    // After the batch ends, the finished transfers are removed from both tables, leaving only the
    // placeholder.
    EXPECT_EQ(downloader.SaveFiles(), QStringList {QString()});
    EXPECT_EQ(downloader.States(), QList<quint8> {0});
    QFile saved(good);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);
    EXPECT_FALSE(QFile::exists(bad));
}

// The detected-file dialog's use: learn the size, cancel, and write nothing.
TEST_F(DownloaderTest, SizeProbeLearnsTheSizeFirstAndCancellingWritesNothing)
{
    Downloader probe;
    Events events(probe);
    bool cancelled = false;
    // This is connected after Events, so the progress line is logged before the cancel runs.
    // std::exchange makes sure only the first report cancels.
    QObject::connect(&probe, &Downloader::DownloadProgress, [&probe, &cancelled] {
        if (!std::exchange(cancelled, true))
            probe.CancelAllDownload();
    });
    const QString temp = folder.filePath(QStringLiteral("temp"));
    probe.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), temp, 0);
    WAIT_UNTIL(cancelled, 10000);
    EXPECT_EQ(probe.SaveFiles(), QStringList {QString()});

    // The same file, fetched whole afterwards by the same downloader: the
    // cancelled transfer, which had a head start, would have reported more
    // by the time this one has ended.
    QTemporaryDir elsewhere;
    const QString sentinel = elsewhere.filePath(QStringLiteral("sentinel.flv"));
    probe.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), sentinel, 0);
    WAIT_UNTIL(events.log.contains(QStringLiteral("complete 500000 ") + sentinel), 10000);
    // Exactly one progress line for temp, reporting 0 of 500000, shows that the size is known
    // before any body arrives and that nothing was reported after the cancel.
    EXPECT_EQ(events.log.filter(temp), QStringList {QStringLiteral("progress 0/500000 ") + temp});
    // The cancelled transfer must leave not even an empty or partial file behind. The sentinel was
    // saved elsewhere so that it does not show up here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

TEST_F(DownloaderTest, WithoutAnnouncedSizeItRaisesNoProgressAndSavesARelativeNameInTheCurrentFolder)
{
    ScriptedHttpServer server;
    // The false argument is what this route relies on to send the body without announcing its
    // size, according to the test's name.
    server.RouteBody(QStringLiteral("/stream.flv"), "size unknown", false);
    const QString before = QDir::currentPath();
    // The current folder is switched so that the relative name "temp" resolves inside the
    // temporary folder. It is restored before any expectation runs, so a failure cannot leave it
    // changed.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    Downloader downloader;
    Events events(downloader);
    downloader.BeginDownload(server.Url(QStringLiteral("/stream.flv")), QStringLiteral("temp"), 0);
    events.WaitFor(QStringLiteral("all complete"));
    QDir::setCurrent(before);
    // With no size known, no progress is raised at all and the completion reports a maximum of 0.
    EXPECT_EQ(events.log, (QStringList {QStringLiteral("complete 0 temp"), QStringLiteral("all complete")}));
    QFile saved(folder.filePath(QStringLiteral("temp")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "size unknown");
}

// A size probe, or a window that owns the downloader, may delete it from a
// handler of its events while other transfers are still running. It ends
// there; the event loop goes on.
TEST_F(DownloaderTest, ADownloaderDeletedFromItsOwnEventsEndsQuietly)
{
    // Each case deletes the downloader from a different signal, so every path that emits must cope
    // with its object dying during emission.
    enum class In { Progress, Complete, Error, AllComplete };
    const std::pair<const char*, In> cases[] = {
        {"DownloadProgress", In::Progress},
        {"DownloadComplete", In::Complete},
        {"DownloadError", In::Error},
        {"DownloadAllComplete", In::AllComplete},
    };
    for (const auto& [name, in] : cases) {
        SCOPED_TRACE(name);
        auto* downloader = new Downloader;
        // A QPointer becomes null when the object is destroyed, which is how the loop detects that
        // the handler really ran.
        const QPointer<Downloader> alive(downloader);
        // The connections use context as their receiver, so they are dropped at the end of each
        // iteration even if the delete never happened.
        QObject context;
        const auto remove = [downloader] { delete downloader; };
        switch (in) {
        case In::Progress:
            QObject::connect(downloader, &Downloader::DownloadProgress, &context, remove);
            break;
        case In::Complete:
            QObject::connect(downloader, &Downloader::DownloadComplete, &context, remove);
            break;
        case In::Error:
            QObject::connect(downloader, &Downloader::DownloadError, &context, remove);
            break;
        case In::AllComplete:
            QObject::connect(downloader, &Downloader::DownloadAllComplete, &context, remove);
            break;
        }
        // One failing and two good transfers make sure that error, progress and completion all
        // fire while other transfers are still in flight.
        downloader->BeginDownload(nginx->Url(QStringLiteral("/media/none.flv")), folder.filePath(QStringLiteral("bad")), 0);
        downloader->BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), folder.filePath(QStringLiteral("a")), 0);
        downloader->BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), folder.filePath(QStringLiteral("b")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);

        // A second downloader completing a full transfer proves that the event loop and the server
        // still work after the deletion.
        Downloader other;
        Events events(other);
        const QString saved = folder.filePath(QStringLiteral("other.flv"));
        other.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), saved, 0);
        events.WaitFor(QStringLiteral("all complete"));
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), body);
    }
}

TEST_F(DownloaderTest, StartingAnUnfetchableAddressAddsNothingAndCancellingAnEmptyTableChangesNothing)
{
    Downloader downloader;
    Events events(downloader);
    // A file: address is refused at once: no entry is added, and later checks show that no signal
    // is queued for it.
    downloader.BeginDownload(QStringLiteral("file:///etc/hostname"), folder.filePath(QStringLiteral("x")), 0);
    EXPECT_EQ(downloader.SaveFiles(), QStringList {QString()});
    // Cancelling when only the placeholder is present returns true and leaves both tables as they
    // were.
    EXPECT_TRUE(downloader.CancelAllDownload());
    EXPECT_EQ(downloader.SaveFiles(), QStringList {QString()});
    EXPECT_EQ(downloader.States(), QList<quint8> {0});

    // A transfer started afterwards has ended: anything the refused start had
    // queued would have been reported before.
    const QString sentinel = folder.filePath(QStringLiteral("sentinel.flv"));
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), sentinel, 0);
    WAIT_UNTIL(events.log.contains(QStringLiteral("all complete")), 10000);
    // The log must not mention the refused path. Because the sentinel has finished, anything
    // queued for x would already have arrived.
    EXPECT_TRUE(events.log.filter(folder.filePath(QStringLiteral("x"))).isEmpty()) << events.log.join('\n').toStdString();
    EXPECT_TRUE(events.log.contains(QStringLiteral("complete 500000 ") + sentinel));
    EXPECT_EQ(events.log.back(), QStringLiteral("all complete"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("x"))));
}

} // namespace
