#include "download/DownloaderIII.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace {

// The user agreed to replace the file that is there.
const OutputClaim Replace {OutputClaim::Existing::Any, {}};

// The events of one DownloaderIII, in order, as text, with their values.
struct Events {
    explicit Events(DownloaderIII& downloader)
    {
        QObject::connect(&downloader, &DownloaderIII::DownloadProgress, [this](qint64 cur, qint64 max, const QString& file) {
            progress.append({cur, max});
            files.append(file);
        });
        QObject::connect(&downloader, &DownloaderIII::DownloadComplete, [this](qint64 max, const QString& file) {
            log.append(QStringLiteral("complete %1").arg(max));
            files.append(file);
        });
        QObject::connect(&downloader, &DownloaderIII::DownloadCancelled, [this](qint64 cur, const QString& file) {
            log.append(QStringLiteral("cancelled %1").arg(cur));
            files.append(file);
        });
        QObject::connect(&downloader, &DownloaderIII::DownloadError, [this](const QString& file, const QString& error) {
            log.append(QStringLiteral("error"));
            errors.append(error);
            files.append(file);
        });
    }

    // Runs the event loop until an end event (or ten seconds).
    void WaitForEnd()
    {
        QElapsedTimer clock;
        clock.start();
        while (log.isEmpty() && clock.elapsed() < 10000)
            QTest::qWait(5);
    }

    QList<std::pair<qint64, qint64>> progress;
    QStringList log;
    QStringList errors;
    QStringList files;
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Whether this process holds the file open.
bool HeldOpen(const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (descriptor.symLinkTarget() == file)
            return true;
    return false;
}

// Holds a downloader's writer thread in a call of its own until released
// (from any thread) or destroyed: a disk that does not keep up.
class WriterStall {
public:
    explicit WriterStall(QThread& thread)
    {
        auto* context = new QObject;
        context->moveToThread(&thread);
        QMetaObject::invokeMethod(
            context,
            [context, released = released_] {
                released->acquire();
                context->deleteLater();
            },
            Qt::QueuedConnection);
    }
    ~WriterStall() { Release(); }
    WriterStall(const WriterStall&) = delete;
    WriterStall& operator=(const WriterStall&) = delete;

    void Release()
    {
        if (!done_.exchange(true))
            released_->release();
    }

private:
    std::shared_ptr<QSemaphore> released_ = std::make_shared<QSemaphore>();
    std::atomic<bool> done_ {false};
};

class DownloaderIIITest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        nginx = std::make_unique<NginxServer>();
        if (!nginx->Start())
            FAIL() << nginx->error().toStdString();
        small = nginx->AddFile(QStringLiteral("media/clip.flv"), 1'500'000, 1);
        large = nginx->AddFile(QStringLiteral("media/large.mp4"), 64 << 20, 2);
    }
    static void TearDownTestSuite() { nginx.reset(); }

    QString Target(const QString& name = QStringLiteral("clip.flv")) const { return folder.filePath(name); }

    static inline std::unique_ptr<NginxServer> nginx;
    static inline QByteArray small;
    static inline QByteArray large;
    QTemporaryDir folder;
    ScriptedHttpServer scripted;
};

TEST_F(DownloaderIIITest, SavesTheWholeBodyAndReportsEveryStepUnderTheFileName)
{
    DownloaderIII downloader;
    Events events(downloader);
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), Target());
    events.WaitForEnd();
    EXPECT_EQ(events.log, QStringList {QStringLiteral("complete 1500000")});
    ASSERT_FALSE(events.progress.isEmpty());
    EXPECT_EQ(events.progress.back(), std::make_pair(qint64(1'500'000), qint64(1'500'000)));
    for (const auto& [cur, max] : events.progress)
        EXPECT_EQ(max, 1'500'000);
    EXPECT_EQ(events.files, QStringList(events.files.size(), Target()));
    EXPECT_EQ(downloader.uFileName(), Target());
    EXPECT_EQ(ReadFile(Target()), small);
}

TEST_F(DownloaderIIITest, FollowsARedirectToTheFile)
{
    DownloaderIII downloader;
    Events events(downloader);
    downloader.BeginDownload(nginx->Url(QStringLiteral("/go/clip")), Target());
    events.WaitForEnd();
    EXPECT_EQ(events.log, QStringList {QStringLiteral("complete 1500000")});
    EXPECT_EQ(ReadFile(Target()), small);
}

TEST_F(DownloaderIIITest, CutsALongerExistingFileToTheNewBody)
{
    WriteFile(Target(), QByteArray(5'000'000, 'x'));
    DownloaderIII downloader;
    Events events(downloader);
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), Target(), Replace);
    events.WaitForEnd();
    EXPECT_EQ(events.log, QStringList {QStringLiteral("complete 1500000")});
    EXPECT_EQ(ReadFile(Target()), small);
}

TEST_F(DownloaderIIITest, ReportsProgressWithoutASizeWhenTheServerAnnouncesNone)
{
    const QByteArray body(300'000, 'b');
    scripted.RouteBody(QStringLiteral("/unsized.flv"), body, false);
    DownloaderIII downloader;
    Events events(downloader);
    downloader.BeginDownload(scripted.Url(QStringLiteral("/unsized.flv")), Target());
    events.WaitForEnd();
    EXPECT_EQ(events.log, QStringList {QStringLiteral("complete 0")});
    ASSERT_FALSE(events.progress.isEmpty());
    EXPECT_EQ(events.progress.back(), std::make_pair(qint64(300'000), qint64(0)));
    EXPECT_EQ(ReadFile(Target()), body);
}

TEST_F(DownloaderIIITest, CancelKeepsThePartReceivedAndReportsItsLength)
{
    const QByteArray body(1'000'000, 'p');
    scripted.Route(QStringLiteral("/slow.flv"), "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + body.left(300'000),
                   ScriptedHttpServer::Then::Stall);
    WriteFile(Target(), QByteArray(900'000, 'o'));
    DownloaderIII downloader;
    Events events(downloader);
    downloader.BeginDownload(scripted.Url(QStringLiteral("/slow.flv")), Target(), Replace);
    WAIT_UNTIL(!events.progress.isEmpty() && events.progress.back().first == 300'000, 5000);

    EXPECT_TRUE(downloader.CancelAllDownload());
    EXPECT_TRUE(downloader.Cancelled());
    EXPECT_EQ(events.log, QStringList {QStringLiteral("cancelled 300000")});
    EXPECT_EQ(ReadFile(Target()), body.left(300'000));

    // A second cancel finds nothing running. The server then ends the
    // connection, which a read left running would report, and the same
    // downloader saves another file: its end comes after anything the
    // cancelled transfer could still send or write.
    EXPECT_FALSE(downloader.CancelAllDownload());
    scripted.CloseConnections(QStringLiteral("/slow.flv"));
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), Target(QStringLiteral("sentinel.flv")));
    WAIT_UNTIL(events.log.contains(QStringLiteral("complete 1500000")), 10000);
    EXPECT_EQ(events.log, (QStringList {QStringLiteral("cancelled 300000"), QStringLiteral("error"), QStringLiteral("complete 1500000")}));
    EXPECT_EQ(ReadFile(Target()), body.left(300'000));
}

TEST_F(DownloaderIIITest, CancelFromAProgressHandlerLeavesAFileAsLongAsTheCountItReports)
{
    DownloaderIII downloader;
    Events events(downloader);
    QObject::connect(&downloader, &DownloaderIII::DownloadProgress, [&](qint64 cur, qint64, const QString&) {
        if (cur >= 4 << 20)
            downloader.CancelAllDownload();
    });
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/large.mp4")), Target());
    events.WaitForEnd();
    ASSERT_EQ(events.log.size(), 1);
    ASSERT_TRUE(events.log.front().startsWith(QStringLiteral("cancelled "))) << events.log.front().toStdString();
    const qint64 reported = events.log.front().mid(10).toLongLong();
    EXPECT_GT(reported, 0);
    EXPECT_LT(reported, large.size());
    EXPECT_EQ(ReadFile(Target()), large.left(reported));
}

TEST_F(DownloaderIIITest, CancelBeforeAnyDataStopsAndLeavesAnExistingFileAlone)
{
    scripted.Route(QStringLiteral("/silent.flv"), QByteArray(), ScriptedHttpServer::Then::Stall);
    WriteFile(Target(), "older content");
    DownloaderIII downloader;
    Events events(downloader);
    downloader.BeginDownload(scripted.Url(QStringLiteral("/silent.flv")), Target(), Replace);
    WAIT_UNTIL(scripted.Requests().size() == 1, 5000);
    EXPECT_TRUE(downloader.CancelAllDownload());
    EXPECT_EQ(events.log, QStringList {QStringLiteral("cancelled 0")});
    EXPECT_EQ(ReadFile(Target()), "older content");
}

TEST_F(DownloaderIIITest, CancelWithNothingRunningIsAnError)
{
    DownloaderIII never;
    Events neverEvents(never);
    EXPECT_FALSE(never.CancelAllDownload());
    EXPECT_EQ(neverEvents.log, QStringList {QStringLiteral("error")});

    DownloaderIII finished;
    Events finishedEvents(finished);
    finished.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), Target());
    finishedEvents.WaitForEnd();
    EXPECT_FALSE(finished.CancelAllDownload());
    EXPECT_EQ(finishedEvents.log, (QStringList {QStringLiteral("complete 1500000"), QStringLiteral("error")}));
    EXPECT_EQ(ReadFile(Target()), small);
}

struct FailureCase {
    const char* name;
    const char* url;
    const char* reason;
};

// A transfer that does not bring the whole file is an error, never a
// completion; an address that is not fetched touches no file at all.
TEST_F(DownloaderIIITest, FailuresAreErrorsWithAReason)
{
    scripted.Route(QStringLiteral("/cut.flv"), "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + QByteArray(400, 'c'));
    scripted.Route(QStringLiteral("/stall.flv"), "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(10, 's'),
                   ScriptedHttpServer::Then::Stall);
    scripted.Route(QStringLiteral("/broken.flv"), "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\nerror");
    const FailureCase cases[] = {
        {"404", "nginx:/media/none.flv", "404"},
        {"500", "scripted:/broken.flv", "500"},
        {"closed mid-body", "scripted:/cut.flv", "closed"},
        {"stalled", "scripted:/stall.flv", "No data arrived"},
        {"file:", "file:///etc/hostname", "not file:"},
        {"ftp:", "ftp://127.0.0.1/clip.flv", "not ftp:"},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.name);
        const QString target = Target(QString::fromLatin1(failure.name) + QStringLiteral(".flv"));
        QString url = QString::fromLatin1(failure.url);
        if (url.startsWith(QLatin1String("nginx:")))
            url = nginx->Url(url.mid(6));
        else if (url.startsWith(QLatin1String("scripted:")))
            url = scripted.Url(url.mid(9));
        DownloaderIII downloader;
        downloader.Reader().SetStallLimit(300);
        Events events(downloader);
        downloader.BeginDownload(url, target);
        events.WaitForEnd();
        EXPECT_EQ(events.log, QStringList {QStringLiteral("error")});
        ASSERT_EQ(events.errors.size(), 1);
        EXPECT_TRUE(events.errors.front().contains(QLatin1String(failure.reason))) << events.errors.front().toStdString();
        EXPECT_EQ(events.files.back(), target);
    }
    EXPECT_FALSE(QFile::exists(Target(QStringLiteral("404.flv"))));
    EXPECT_FALSE(QFile::exists(Target(QStringLiteral("file:.flv"))));
    EXPECT_FALSE(QFile::exists(Target(QStringLiteral("ftp:.flv"))));
    EXPECT_EQ(ReadFile(Target(QStringLiteral("closed mid-body.flv"))), QByteArray(400, 'c'));
}

// A completed transfer leaves exactly the body in the file, even when the
// body is empty and the file held something before.
TEST_F(DownloaderIIITest, AnEmptyBodyEmptiesAnExistingFile)
{
    scripted.Route(QStringLiteral("/sized.flv"), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    scripted.RouteBody(QStringLiteral("/unsized.flv"), QByteArray(), false);
    for (const char* path : {"/sized.flv", "/unsized.flv"}) {
        SCOPED_TRACE(path);
        WriteFile(Target(), "older content");
        DownloaderIII downloader;
        Events events(downloader);
        downloader.BeginDownload(scripted.Url(QString::fromLatin1(path)), Target(), Replace);
        events.WaitForEnd();
        EXPECT_EQ(events.log, QStringList {QStringLiteral("complete 0")});
        EXPECT_EQ(ReadFile(Target()), QByteArray());
    }
}

TEST_F(DownloaderIIITest, AFailedTransferLeavesAnExistingFileUntouched)
{
    WriteFile(Target(), "older content");
    DownloaderIII downloader;
    Events events(downloader);
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/none.flv")), Target(), Replace);
    events.WaitForEnd();
    EXPECT_EQ(events.log, QStringList {QStringLiteral("error")});
    EXPECT_EQ(ReadFile(Target()), "older content");
}

// The owner of a downloader (a job in the download list) may delete it from
// a handler of its events, or from a command the user gives while events run
// inside one of them. The downloader ends there; the event loop goes on.
TEST_F(DownloaderIIITest, ADownloaderDeletedFromItsOwnEventsEndsQuietly)
{
    enum class Where { InProgress, WhileAProgressHandlerLetsEventsRun, WhileTheDownloaderLetsEventsRun, InComplete, InError };
    struct Case {
        const char* name;
        Where where;
        const char* path;
    };
    const Case cases[] = {
        {"inside DownloadProgress", Where::InProgress, "/media/large.mp4"},
        {"while a DownloadProgress handler lets events run", Where::WhileAProgressHandlerLetsEventsRun, "/media/large.mp4"},
        {"while the downloader lets events run before DownloadProgress", Where::WhileTheDownloaderLetsEventsRun,
         "/media/large.mp4"},
        {"inside DownloadComplete", Where::InComplete, "/media/clip.flv"},
        {"inside DownloadError", Where::InError, "/media/none.flv"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto* downloader = new DownloaderIII;
        const QPointer<DownloaderIII> alive(downloader);
        QObject context;
        const auto deleteLater = [&context, downloader] {
            QMetaObject::invokeMethod(&context, [downloader] { delete downloader; }, Qt::QueuedConnection);
        };
        bool armed = true;
        switch (test.where) {
        case Where::InProgress:
            QObject::connect(downloader, &DownloaderIII::DownloadProgress, &context, [=](qint64 cur) {
                if (cur > 0)
                    delete downloader;
            });
            break;
        case Where::WhileAProgressHandlerLetsEventsRun:
            QObject::connect(downloader, &DownloaderIII::DownloadProgress, &context, [&](qint64 cur) {
                if (cur == 0 || !std::exchange(armed, false))
                    return;
                deleteLater();
                EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
            });
            break;
        case Where::WhileTheDownloaderLetsEventsRun:
            // This handler runs after the downloader's own, which has written
            // the bytes. While it waits more data arrives; the deletion it
            // leaves behind runs when the downloader lets events run for the
            // next notification.
            QObject::connect(&downloader->Reader(), &UrlReader::UrlReadProgress, &context, [&](const UrlReadState& state) {
                if (state.Value.isEmpty() || !std::exchange(armed, false))
                    return;
                QTest::qWait(100);
                deleteLater();
            });
            break;
        case Where::InComplete:
            QObject::connect(downloader, &DownloaderIII::DownloadComplete, &context, [=] { delete downloader; });
            break;
        case Where::InError:
            QObject::connect(downloader, &DownloaderIII::DownloadError, &context, [=] { delete downloader; });
            break;
        }
        downloader->BeginDownload(nginx->Url(QString::fromLatin1(test.path)), Target(QStringLiteral("deleted.mp4")), Replace);
        WAIT_UNTIL(alive.isNull(), 10000);

        DownloaderIII other;
        Events events(other);
        other.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), Target(), Replace);
        events.WaitForEnd();
        EXPECT_EQ(events.log, QStringList {QStringLiteral("complete 1500000")});
        EXPECT_EQ(ReadFile(Target()), small);
    }
}

// The file is written on a thread of its own, which may fall behind the
// network. What waits to be written stays under the limit (and one
// notification's bytes, at most 1 MiB): the read is held back meanwhile, and
// the time it is held does not count towards the stall limit. Once the
// writer goes on, the file is whole.
TEST_F(DownloaderIIITest, AWriterThatFallsBehindHoldsTheReadBack)
{
    constexpr qint64 limit = 256 << 10;
    DownloaderIII downloader;
    downloader.SetWriteQueueLimit(limit);
    downloader.Reader().SetStallLimit(200);
    Events events(downloader);
    qint64 mostQueued = 0;
    QObject::connect(&downloader, &DownloaderIII::DownloadProgress,
                     [&] { mostQueued = std::max(mostQueued, downloader.QueuedBytes()); });
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/large.mp4")), Target(QStringLiteral("large.mp4")));
    WriterStall stall(downloader.WriterThread());
    WAIT_UNTIL(downloader.QueuedBytes() >= limit, 5000);
    // Held for five stall limits, while the server could send it all.
    QTimer::singleShot(1000, &downloader, [&stall] { stall.Release(); });
    events.WaitForEnd();
    EXPECT_EQ(events.log, QStringList {QStringLiteral("complete %1").arg(large.size())});
    EXPECT_GE(mostQueued, limit);
    EXPECT_LE(mostQueued, limit + (1 << 20));
    EXPECT_EQ(downloader.QueuedBytes(), 0);
    EXPECT_EQ(ReadFile(Target(QStringLiteral("large.mp4"))), large);
}

// A cancel waits for the writer to write what it still has: the file then
// holds every byte the last DownloadProgress counted.
TEST_F(DownloaderIIITest, CancelWaitsForTheWriterAndKeepsEveryByteCounted)
{
    DownloaderIII downloader;
    Events events(downloader);
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/large.mp4")), Target(QStringLiteral("large.mp4")));
    WriterStall stall(downloader.WriterThread());
    WAIT_UNTIL(downloader.QueuedBytes() >= 2 << 20, 5000);
    const qint64 counted = events.progress.back().first;
    // The writer goes on only once the cancel waits for it.
    std::thread releaser([&stall] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stall.Release();
    });
    const bool cancelled = downloader.CancelAllDownload();
    releaser.join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(events.log, QStringList {QStringLiteral("cancelled %1").arg(counted)});
    EXPECT_EQ(ReadFile(Target(QStringLiteral("large.mp4"))), large.left(counted));
}

// A downloader deleted, alone or with its owner, while its writer has
// chunks queued drops them: the file is closed by the time the deletion
// returns and holds a part of the body, nothing else.
TEST_F(DownloaderIIITest, ADownloaderDeletedWithChunksQueuedDropsThem)
{
    for (const bool withOwner : {false, true}) {
        SCOPED_TRACE(withOwner ? "its owner deleted" : "the downloader deleted");
        auto owner = std::make_unique<QObject>();
        auto* downloader = new DownloaderIII(owner.get());
        Events events(*downloader);
        const QString target = Target(QStringLiteral("deleted.mp4"));
        downloader->BeginDownload(nginx->Url(QStringLiteral("/media/large.mp4")), target);
        {
            WriterStall stall(downloader->WriterThread());
            WAIT_UNTIL(downloader->QueuedBytes() >= 2 << 20, 5000);
            // The writer wakes with the chunks queued as the deletion starts.
            stall.Release();
            if (withOwner)
                owner.reset();
            else
                delete downloader;
        }
        EXPECT_TRUE(events.log.isEmpty());
        EXPECT_FALSE(HeldOpen(target));
        const QByteArray saved = ReadFile(target);
        EXPECT_LT(saved.size(), large.size());
        EXPECT_EQ(saved, large.left(saved.size()));
        QFile::remove(target);
    }
}

// A write that fails on the writer's thread (the disk is full) stops the
// transfer with DownloadError, and the file keeps the writes that went
// through whole.
TEST_F(DownloaderIIITest, AFullDiskStopsTheTransferWithAnError)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    QTemporaryDir mountPoint;
    const QByteArray point = QFile::encodeName(mountPoint.path());
    ASSERT_EQ(::mount("tmpfs", point.constData(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    const std::unique_ptr<const char, void (*)(const char*)> unmount(point.constData(),
                                                                   [](const char* path) { ::umount2(path, MNT_DETACH); });
    const QString target = mountPoint.filePath(QStringLiteral("large.mp4"));
    DownloaderIII downloader;
    Events events(downloader);
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/large.mp4")), target);
    events.WaitForEnd();
    EXPECT_EQ(events.log, QStringList {QStringLiteral("error")});
    ASSERT_EQ(events.errors.size(), 1);
    EXPECT_TRUE(events.errors.front().contains(QLatin1String("No space left on device"))) << events.errors.front().toStdString();
    ASSERT_FALSE(events.progress.isEmpty());
    EXPECT_LT(events.progress.back().first, large.size()) << "the transfer went on";
    EXPECT_FALSE(HeldOpen(target));
    const QByteArray saved = ReadFile(target);
    EXPECT_LE(saved.size(), 1 << 20);
    EXPECT_EQ(saved, large.left(saved.size()));
}

// The whole body arrived, but the file it went into is no longer the file
// under its name: deleted, moved, replaced, or its folder gone. That is no
// completion.
TEST_F(DownloaderIIITest, AFileThatLeftItsNameWhileWrittenIsAnError)
{
    struct Case {
        const char* name;
        std::function<void(const QString& target)> act;
        const char* reason;
    };
    const Case cases[] = {
        {"deleted", [](const QString& target) { ASSERT_TRUE(QFile::remove(target)); }, "deleted"},
        {"moved", [](const QString& target) { ASSERT_TRUE(QFile::rename(target, target + QStringLiteral(".moved"))); },
         "moved or replaced"},
        {"replaced",
         [](const QString& target) {
             ASSERT_TRUE(QFile::remove(target));
             WriteFile(target, "another file");
         },
         "deleted"},
        {"folder deleted", [](const QString& target) { ASSERT_TRUE(QDir(QFileInfo(target).path()).removeRecursively()); },
         "deleted"},
        {"folder moved",
         [](const QString& target) {
             const QString path = QFileInfo(target).path();
             ASSERT_TRUE(QDir().rename(path, path + QStringLiteral(".moved")));
         },
         "moved or replaced"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString target = folder.filePath(QString::fromLatin1(test.name) + QStringLiteral("/clip.flv"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        DownloaderIII downloader;
        Events events(downloader);
        downloader.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), target);
        {
            // Every byte has arrived and waits for the writer when the file
            // leaves its name.
            WriterStall stall(downloader.WriterThread());
            WAIT_UNTIL(!events.progress.isEmpty() && events.progress.back().first == small.size(), 5000);
            test.act(target);
        }
        events.WaitForEnd();
        EXPECT_EQ(events.log, QStringList {QStringLiteral("error")});
        EXPECT_TRUE(events.errors.value(0).contains(QLatin1String(test.reason))) << events.errors.value(0).toStdString();
    }
}

// A file already under the name is written only as the claim allows, and
// never through a link; a name with a NUL would name another file. Each
// refusal is an error before any byte is fetched, and every file stays as it
// was.
TEST_F(DownloaderIIITest, WritesAFileThatIsThereOnlyAsTheClaimAllows)
{
    const QString outside = folder.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    WriteFile(outside + QStringLiteral("/victim.flv"), "victim");
    WriteFile(Target(QStringLiteral("there.flv")), "there before");
    WriteFile(Target(QStringLiteral("readme")), "readme");
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/made.flv"), Target(QStringLiteral("dangling.flv"))));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.flv"), Target(QStringLiteral("link.flv"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Target(QStringLiteral("fifo.flv"))).constData(), 0600), 0);
    const OutputClaim someOtherFile {OutputClaim::Existing::Own, {1, 1}};
    struct Case {
        const char* name;
        QString file;
        OutputClaim claim;
        const char* reason;
    };
    const Case cases[] = {
        {"a file, no claim", QStringLiteral("there.flv"), {}, "already exists"},
        {"a file, claimed as another", QStringLiteral("there.flv"), someOtherFile, "already exists"},
        {"a dangling link", QStringLiteral("dangling.flv"), {}, "symbolic link"},
        {"a dangling link, replacing", QStringLiteral("dangling.flv"), Replace, "symbolic link"},
        {"a link to a file, replacing", QStringLiteral("link.flv"), Replace, "symbolic link"},
        {"a FIFO, replacing", QStringLiteral("fifo.flv"), Replace, "not a regular file"},
        {"a NUL in the name", QStringLiteral("readme") + QChar(0) + QStringLiteral(".flv"), Replace, "NUL"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DownloaderIII downloader;
        Events events(downloader);
        downloader.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), Target(test.file), test.claim);
        EXPECT_EQ(events.log, QStringList {QStringLiteral("error")});
        EXPECT_TRUE(events.errors.value(0).contains(QLatin1String(test.reason))) << events.errors.value(0).toStdString();
        EXPECT_FALSE(downloader.Output());
    }
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/made.flv")));
    EXPECT_EQ(ReadFile(outside + QStringLiteral("/victim.flv")), "victim");
    EXPECT_EQ(ReadFile(Target(QStringLiteral("there.flv"))), "there before");
    EXPECT_EQ(ReadFile(Target(QStringLiteral("readme"))), "readme");
    EXPECT_TRUE(QFileInfo(Target(QStringLiteral("dangling.flv"))).isSymLink());
    EXPECT_TRUE(QFileInfo(Target(QStringLiteral("link.flv"))).isSymLink());
}

// The file a transfer left may be written again by a later transfer that
// claims it as its own, as long as nobody has changed it or put another file
// in its place meanwhile.
TEST_F(DownloaderIIITest, AnOwnClaimWritesOnlyTheFileAsItWasLeft)
{
    const auto download = [this](const OutputClaim& claim) {
        auto downloader = std::make_unique<DownloaderIII>();
        Events events(*downloader);
        downloader->BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), Target(), claim);
        events.WaitForEnd();
        downloader->disconnect();
        return std::make_pair(std::move(downloader), events.log);
    };
    const auto [first, firstLog] = download({});
    ASSERT_EQ(firstLog, QStringList {QStringLiteral("complete 1500000")});
    ASSERT_TRUE(first->Output());
    EXPECT_NE(*first->Output(), FileStamp());
    const OutputClaim own {OutputClaim::Existing::Own, *first->Output()};

    const auto [again, againLog] = download(own);
    EXPECT_EQ(againLog, QStringList {QStringLiteral("complete 1500000")});
    EXPECT_TRUE(ReadFile(Target()) == small);

    // Written by somebody else, or replaced by another file.
    const std::function<void()> changes[] = {
        [this] { WriteFile(Target(), "changed"); },
        [this] {
            ASSERT_TRUE(QFile::remove(Target()));
            WriteFile(Target(), "somebody else's");
        },
    };
    for (const auto& change : changes) {
        const auto [left, leftLog] = download(Replace);
        ASSERT_EQ(leftLog, QStringList {QStringLiteral("complete 1500000")});
        change();
        const QByteArray changed = ReadFile(Target());
        const auto [after, afterLog] = download({OutputClaim::Existing::Own, *left->Output()});
        EXPECT_EQ(afterLog, QStringList {QStringLiteral("error")});
        EXPECT_EQ(ReadFile(Target()), changed);
    }
}

TEST_F(DownloaderIIITest, AnUnwritableFileIsAnError)
{
    DownloaderIII downloader;
    Events events(downloader);
    const QString target = folder.filePath(QStringLiteral("no/such/folder/clip.flv"));
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), target);
    EXPECT_EQ(events.log, QStringList {QStringLiteral("error")});
    // The same downloader then saves the file where it can: anything the
    // refused transfer could still report would come before that end.
    downloader.BeginDownload(nginx->Url(QStringLiteral("/media/clip.flv")), Target());
    WAIT_UNTIL(events.log.contains(QStringLiteral("complete 1500000")), 10000);
    EXPECT_EQ(events.log, (QStringList {QStringLiteral("error"), QStringLiteral("complete 1500000")}));
    EXPECT_EQ(ReadFile(Target()), small);
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
