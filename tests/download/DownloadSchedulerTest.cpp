// The download list's jobs, slots and queue against real transfers: a
// private nginx for whole files, the scripted server for transfers that
// stall or break, and the stand-in transcoder for conversions that succeed,
// fail or hang.
#include "convert/StandIn.h"
#include "download/DownloadList.h"
#include "download/DownloadScheduler.h"
#include "download/StatusText.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The default convert type for Start. Rows started with it end at "Finished!" with the download's
// size, and no transcoder runs.
const QString NoConversion = QStringLiteral("Original Format(No Conversion)(*.flv)");
// Every job starts at this fixed time, so keys can be predicted. 12:00:00 gives "Key120000", and a
// second job in the same second gets "Key120000-2".
const QTime Noon(12, 0, 0);

// Members are destroyed in reverse order of declaration, so the scheduler goes first, then the
// list it refers to, then the folder and the server its jobs talk to.
class DownloadSchedulerTest : public testing::Test {
protected:
    // A transfer that announces length bytes, sends sent of them and then
    // waits: it stays "downloading" until the test ends it.
    QString Stalling(const QString& path, qint64 length = 300000, qint64 sent = 10000)
    {
        // The head announces length bytes, but only sent of them follow, so the client never sees
        // the end. With the defaults, 10000 of 300000 bytes arrive, about 3%.
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
        // Stall keeps the connection open after the bytes. CloseConnections later cuts it, which
        // these tests use to end a running job with a failure.
        server.Route(path, head + QByteArray(sent, 'x'), ScriptedHttpServer::Then::Stall);
        return server.Url(path);
    }

    // Runs the job or queues it, and returns its row's key. After Shutdown the key is empty and no
    // row is added.
    QString Start(const QString& fileName, const QString& url, const QString& convertType = NoConversion)
    {
        return scheduler.StartNew({folder.path() + QLatin1Char('/'), fileName, url, convertType}, Noon);
    }

    // Find's result is dereferenced unchecked, so only keys whose rows are still in the list may
    // be passed.
    QString Status(const QString& key) const { return list.Find(key)->Status; }
    QString Name(const QString& key) const { return list.Find(key)->Name; }
    QString Saved(const QString& name) const { return folder.filePath(name); }

    // Six or more jobs over stalling transfers, the first five running.
    QStringList StartStalling(int count)
    {
        QStringList keys;
        for (int index = 1; index <= count; ++index)
            keys.append(Start(QStringLiteral("v%1.flv").arg(index), Stalling(QStringLiteral("/v%1.flv").arg(index))));
        // Only the first five are awaited, because only five jobs run at once and the rest stay
        // "Waitting...". qMin keeps the loop inside keys when count is below five.
        for (int index = 0; index < qMin(count, 5); ++index)
            EXPECT_TRUE(QTest::qWaitFor([&] { return Status(keys[index]).startsWith("Downloading"); }, 5000)) << index;
        return keys;
    }

    ScriptedHttpServer server;
    QTemporaryDir folder;
    DownloadList list;
    // Takes the list by reference, so it is declared after it.
    DownloadScheduler scheduler {list};
};

TEST_F(DownloadSchedulerTest, SixJobsGiveFiveRunningAndOneWaitingThatStartsWhenOneEnds)
{
    // The second argument of JobStarted tells whether the row is new: true for a first start,
    // false when the queue restarts a waiting row.
    QSignalSpy started(&scheduler, &DownloadScheduler::JobStarted);
    QStringList keys;
    for (int index = 1; index <= 6; ++index)
        keys.append(Start(QStringLiteral("v%1.flv").arg(index), Stalling(QStringLiteral("/v%1.flv").arg(index))));
    EXPECT_EQ(keys[0], "Key120000");
    EXPECT_EQ(keys[1], "Key120000-2") << "jobs of the same second keep rows of their own";
    EXPECT_EQ(list.Count(), 6);
    // Right after StartNew, a running job shows "Connectting..." before any byte arrives.
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(Status(keys[index]), "Connectting...") << index;
    EXPECT_EQ(Status(keys[5]), "Waitting...");
    EXPECT_EQ(scheduler.ProcessCount(), 5);
    // ConvertForms returns the object of a running job only.
    EXPECT_EQ(scheduler.ConvertForms(keys[5]), nullptr) << "a waiting job has no job";
    ASSERT_EQ(started.size(), 6);
    EXPECT_TRUE(started[0][1].toBool()) << "a new row";

    // The announced 300000 bytes are 300000 / 1048576 = 0.286 MiB, shown as "0.29MB". Waiting for
    // this makes sure the transfer has begun before it is cut.
    WAIT_UNTIL(Status(keys[0]).startsWith("Downloading 0.29MB("), 5000);
    // The first transfer is cut: it fails, frees its slot, and the waiting
    // row starts.
    server.CloseConnections("/v1.flv");
    // The sixth row leaving "Waitting..." is the sign that the failed job gave up its slot.
    WAIT_UNTIL(Status(keys[5]) == QString("Connectting..."), 5000);
    EXPECT_EQ(Status(keys[0]).toStdString(), "Failed! The server closed the connection before the whole file arrived");
    // The queue reads the status text through these helpers, so a failure text must read as
    // neither busy nor waiting.
    EXPECT_FALSE(StatusText::IsBusy(Status(keys[0])));
    EXPECT_FALSE(StatusText::IsWaiting(Status(keys[0])));
    // Still five: one job ended and the waiting one took its place.
    EXPECT_EQ(scheduler.ProcessCount(), 5);
    EXPECT_FALSE(started.last()[1].toBool()) << "the queue restarts an existing row";
}

TEST_F(DownloadSchedulerTest, TwoWaitingRowsAndOneEndStartOnlyTheUpperOne)
{
    // Seven jobs: five run, and rows six and seven wait in list order.
    const QStringList keys = StartStalling(7);
    QSignalSpy queued(&scheduler, &DownloadScheduler::QueueStarted);
    server.CloseConnections("/v3.flv");
    WAIT_UNTIL(Status(keys[5]) == QString("Connectting..."), 5000);
    EXPECT_EQ(Status(keys[6]), "Waitting...");
    ASSERT_EQ(queued.size(), 1);
    // QueueStarted carries the URL of the row it starts. A single signal with v6's address shows
    // that only the upper waiting row was started.
    EXPECT_EQ(queued[0][0].toString(), server.Url("/v6.flv"));
}

TEST_F(DownloadSchedulerTest, StopWithTwoWaitingStartsExactlyOneAndKeepsThePart)
{
    const QStringList keys = StartStalling(7);
    QSignalSpy ended(&scheduler, &DownloadScheduler::JobEnded);
    // Stop works synchronously: the status, the single JobEnded and the promotion of row six are
    // all seen without waiting.
    EXPECT_TRUE(scheduler.Stop(keys[1]));
    EXPECT_EQ(Status(keys[1]), "Cancelled!");
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(Status(keys[5]), "Connectting...");
    EXPECT_EQ(Status(keys[6]), "Waitting...");
    EXPECT_EQ(scheduler.ProcessCount(), 5);
    // Stalling's default sends 10000 bytes, and cancelling leaves exactly those on disk.
    EXPECT_EQ(QFileInfo(Saved("v2.flv")).size(), 10000) << "the part received stays";

    EXPECT_FALSE(scheduler.Stop(keys[1])) << "nothing runs under a cancelled row";
    EXPECT_FALSE(scheduler.Stop(keys[6])) << "nor under a waiting one";
    EXPECT_EQ(scheduler.ProcessCount(), 5);
}

TEST_F(DownloadSchedulerTest, StartRestartsACancelledRowUnderItsKeyAndNeverABusyOne)
{
    const QString key = Start("clip.flv", Stalling("/clip.flv"));
    // A percent sign appears only once progress is shown, so the job is past connecting here.
    WAIT_UNTIL(Status(key).contains('%'), 5000);
    EXPECT_FALSE(scheduler.StartRow(key)) << "busy";
    ASSERT_TRUE(scheduler.Stop(key));
    // StartRow restores the name the job was started with, as checked below.
    list.SetName(key, "clipC.avi");

    EXPECT_TRUE(scheduler.StartRow(key));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(Name(key), "clip.flv");
    EXPECT_EQ(Status(key), "Connectting...");
    // The second request on the server is the restarted job fetching again under the same key.
    WAIT_UNTIL(server.Requests().size() == 2, 5000);
    EXPECT_EQ(scheduler.ProcessCount(), 1);
    EXPECT_FALSE(scheduler.StartRow(key)) << "its job runs";
    EXPECT_FALSE(scheduler.StartRow("Key999999"));
}

// The browser's headers are the row's terms: every run of the row sends
// them, the first, a restart, and a start from the queue, while the row
// itself (all the list shows) holds none of them.
TEST_F(DownloadSchedulerTest, EveryRunOfARowSendsTheBrowsersHeaders)
{
    // Referer, User-Agent and Cookie, in the order the request checks below look for them.
    const RequestHeaders browser {QStringLiteral("http://page.example/"), QStringLiteral("Agent/9"),
                                  QStringLiteral("id=row-cookie")};
    QStringList keys = StartStalling(5);
    const QString queued = scheduler.StartNew(
        {folder.path() + QLatin1Char('/'), "queued.flv", Stalling("/queued.flv"), NoConversion, 0, false, browser},
        Noon);
    // The five stalling rows hold every slot, so this row waits.
    ASSERT_EQ(Status(queued), "Waitting...");
    ASSERT_TRUE(scheduler.Stop(keys[0]));
    // Requests 0 to 4 belong to the five stalling rows. Request 5 is the queued row's start once
    // Stop frees a slot, and request 7 below is its restart by StartRow.
    WAIT_UNTIL(server.Requests().size() == 6, 5000);
    WAIT_UNTIL(Status(queued).contains('%'), 5000);
    ASSERT_TRUE(scheduler.Stop(queued));
    ASSERT_TRUE(scheduler.StartRow(queued));
    WAIT_UNTIL(server.Requests().size() == 7, 5000);

    for (const qsizetype run : {5, 6}) {
        const QByteArray& head = server.Requests()[run];
        SCOPED_TRACE(head.toStdString());
        EXPECT_TRUE(head.startsWith("GET /queued.flv "));
        EXPECT_TRUE(head.contains("\r\nReferer: http://page.example/\r\n"));
        EXPECT_TRUE(head.contains("\r\nUser-Agent: Agent/9\r\n"));
        EXPECT_TRUE(head.contains("\r\nCookie: id=row-cookie\r\n"));
    }
    for (qsizetype run = 0; run < 5; ++run)
        EXPECT_FALSE(server.Requests()[run].contains("row-cookie")) << "another row's request";
    // The row is read back from the list to show that the headers live only in the job's request,
    // not in any field of the row.
    const std::optional<DownloadRow> row = list.Find(queued);
    ASSERT_TRUE(row);
    for (const QString& field : {row->Key, row->Name, row->Status, row->Path, row->URL, row->OrignalName,
                                 row->ConvertType})
        EXPECT_FALSE(field.contains("row-cookie") || field.contains("Agent/9")) << field.toStdString();
}

// A restarted row writes its own earlier file again; a file that took its
// name meanwhile is somebody else's and stays as it is.
TEST_F(DownloadSchedulerTest, ARestartWritesOnlyTheFileItsJobMade)
{
    const QString own = Start("own.flv", Stalling("/own.flv"));
    const QString other = Start("other.flv", Stalling("/other.flv"));
    WAIT_UNTIL(Status(own).contains('%') && Status(other).contains('%'), 5000);
    ASSERT_TRUE(scheduler.Stop(own));
    ASSERT_TRUE(scheduler.Stop(other));
    // Removing and writing the file again puts a different file under other.flv's name, which the
    // restart must refuse to write.
    ASSERT_TRUE(QFile::remove(Saved("other.flv")));
    {
        QFile replaced(Saved("other.flv"));
        ASSERT_TRUE(replaced.open(QIODevice::WriteOnly));
        replaced.write("somebody else's");
    }

    ASSERT_TRUE(scheduler.StartRow(own));
    ASSERT_TRUE(scheduler.StartRow(other));
    WAIT_UNTIL(Status(own).startsWith("Downloading"), 5000);
    EXPECT_TRUE(Status(other).startsWith("Failed! ")) << Status(other).toStdString();
    QFile replaced(Saved("other.flv"));
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), "somebody else's");
    // Only own's job is left running after other's refusal.
    EXPECT_EQ(scheduler.ProcessCount(), 1);
}

// A file that turns up under a waiting row's name before its job starts is
// not the job's: the job fails and leaves the file as it is.
TEST_F(DownloadSchedulerTest, AFileMadeWhileARowWaitsIsNeverReplaced)
{
    const QStringList keys = StartStalling(6);
    ASSERT_EQ(Status(keys[5]), "Waitting...");
    {
        QFile made(Saved("v6.flv"));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("the user's own");
    }
    // Cutting v1 frees a slot, so the waiting row's job starts only now and finds the file made
    // meanwhile.
    server.CloseConnections("/v1.flv");
    WAIT_UNTIL(Status(keys[5]).startsWith("Failed! "), 5000);
    EXPECT_EQ(Status(keys[5]), "Failed! v6.flv already exists and is not this download's file");
    QFile made(Saved("v6.flv"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), "the user's own");
}

// Under the row's name there is a file the job did not make, a link to one,
// or a link to nothing; or the name holds a NUL, which the system would cut
// the path at. None of those files is written.
TEST_F(DownloadSchedulerTest, ANewJobNeverWritesAFileThatWasThere)
{
    const QString outside = folder.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(Saved("there.flv"), "there before");
    write(outside + "/victim.flv", "victim");
    write(Saved("readme"), "the user's readme");
    // The link points at a file that does not exist yet, so writing through it would create
    // made.flv outside the folder.
    ASSERT_TRUE(QFile::link(outside + "/made.flv", Saved("dangling.flv")));
    ASSERT_TRUE(QFile::link(outside + "/victim.flv", Saved("link.flv")));

    QSignalSpy ended(&scheduler, &DownloadScheduler::JobEnded);
    const QStringList keys = {Start("there.flv", Stalling("/there.flv")), Start("dangling.flv", Stalling("/dangling.flv")),
                              Start("link.flv", Stalling("/link.flv"))};
    // This job is not refused. It stalls like the others, so it never sends JobEnded, and exactly
    // three rows end.
    const QString nul = Start(QStringLiteral("readme") + QChar(0) + QStringLiteral(".flv"), Stalling("/readme.flv"));
    WAIT_UNTIL(ended.size() == 3, 5000);
    for (const QString& key : keys)
        EXPECT_TRUE(Status(key).startsWith("Failed! ")) << Status(key).toStdString();
    EXPECT_FALSE(QFileInfo::exists(outside + "/made.flv"));
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(read(Saved("there.flv")), "there before");
    EXPECT_EQ(read(outside + "/victim.flv"), "victim");
    EXPECT_TRUE(QFileInfo(Saved("dangling.flv")).isSymLink());
    EXPECT_TRUE(QFileInfo(Saved("link.flv")).isSymLink());

    // The NUL is no part of the name the file gets.
    EXPECT_FALSE(Name(nul).contains(QChar(0)));
    // The row writes its 10000 bytes under the name without the NUL, while "readme" keeps its
    // content.
    WAIT_UNTIL(QFileInfo(Saved(Name(nul))).size() == 10000, 5000);
    EXPECT_EQ(read(Saved("readme")), "the user's readme");
}

// The probe announced a size; a transfer that ends as if whole with fewer
// bytes fails the row, one that brings them all finishes it.
TEST_F(DownloadSchedulerTest, ATransferShorterThanTheProbeAnnouncedFailsTheRow)
{
    struct Case {
        const char* path;
        QByteArray answer;
        const char* status;
    };
    // Each case starts with 300000 as the probe's size. Empty and short bodies fail the row, while
    // a body of all 300000 bytes gives "0.29MB" after two blanks.
    const Case cases[] = {
        {"/zero.flv", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         "Failed! The server sent 0 of the 300000 bytes it announced"},
        {"/unsized.flv", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(1000, 'u'),
         "Failed! The server sent 1000 of the 300000 bytes it announced"},
        {"/whole.flv", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(300000, 'w'), "Finished!  0.29MB"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        server.Route(test.path, test.answer);
        // Skipping the leading slash turns "/zero.flv" into the file name "zero.flv".
        const QString name = QString::fromLatin1(test.path + 1);
        const QString key = scheduler.StartNew({folder.path() + QLatin1Char('/'), name, server.Url(test.path), NoConversion, 300000}, Noon);
        // "Connectting..." is excluded as well, so the wait ends only on the final status.
        WAIT_UNTIL(!StatusText::IsBusy(Status(key)) && Status(key) != "Connectting...", 5000);
        EXPECT_EQ(Status(key), test.status);
    }
    EXPECT_EQ(scheduler.ProcessCount(), 0);
}

TEST_F(DownloadSchedulerTest, DeleteOnARunningRowFreesTheSlotAndKeepsThePartialFile)
{
    const QStringList keys = StartStalling(6);
    // Delete removes the row at once and frees its slot for the waiting row, keeping the partial
    // file.
    scheduler.Delete(keys[0]);
    EXPECT_FALSE(list.Contains(keys[0]));
    EXPECT_EQ(Status(keys[5]), "Connectting...");
    EXPECT_EQ(scheduler.ProcessCount(), 5);
    EXPECT_EQ(QFileInfo(Saved("v1.flv")).size(), 10000);
    // Deleting the promoted row stops its job, and nothing is left to take the slot, so four run.
    scheduler.Delete(keys[5]);
    EXPECT_EQ(scheduler.ProcessCount(), 4);
}

TEST_F(DownloadSchedulerTest, AFinishedDownloadReadsItsSizeAfterTwoBlanks)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start()) << nginx.error().toStdString();
    // 3 × 1048576 + 5000 = 3150728 bytes, which is 3.0048 MiB and shows as "3.00MB".
    const QByteArray body = nginx.AddFile("media/clip.flv", 3 * 1024 * 1024 + 5000);
    QStringList seen;
    const QString key = Start("clip.flv", nginx.Url("/media/clip.flv"));
    // Every status change of the row is collected, so the loop below can check that each
    // "Downloading" text carried the full size.
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&] { seen.append(Status(key)); });
    QSignalSpy ended(&scheduler, &DownloadScheduler::JobEnded);
    WAIT_UNTIL(ended.size() == 1, 10000);
    // A finished download puts two blanks before the size; a converted file puts one (see
    // StatusText::Converted).
    EXPECT_EQ(Status(key), "Finished!  3.00MB");
    QFile saved(Saved("clip.flv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);
    EXPECT_EQ(scheduler.ProcessCount(), 0);
    EXPECT_EQ(scheduler.ConvertForms(key), nullptr);
    for (const QString& status : seen) {
        if (status.startsWith("Downloading")) {
            EXPECT_TRUE(status.startsWith("Downloading 3.00MB(")) << status.toStdString();
        }
    }
}

// The status moves in steps of at least two points: 1% is not shown, 2% is.
TEST_F(DownloadSchedulerTest, TheProgressTextSkipsOnePercent)
{
    // one has 10 of 1000 bytes, 1%, and two has 20 of 1000, 2%, which shows as "Downloading
    // 0.00MB(2%)".
    const QString one = Start("one.flv", Stalling("/one.flv", 1000, 10));
    const QString two = Start("two.flv", Stalling("/two.flv", 1000, 20));
    // Downloader2 gives the job's DownloaderIII, whose progress shows when one's 10 bytes have
    // really arrived.
    DownloaderIII& transfer = scheduler.ConvertForms(one)->Downloader2();
    QSignalSpy progress(&transfer, &DownloaderIII::DownloadProgress);
    WAIT_UNTIL(Status(two) == QString("Downloading 0.00MB(2%)"), 5000);
    WAIT_UNTIL(!progress.isEmpty() && progress.last()[0].toLongLong() == 10, 5000);
    // Once the 10 bytes were reported, row one still shows "Connectting...", so 1% did not change
    // the text.
    EXPECT_EQ(Status(one), "Connectting...");
}

TEST_F(DownloadSchedulerTest, AnAddressThatIsNotHttpFailsAtOnceAndFreesItsSlot)
{
    // The scheme is refused before any transfer, so the failure is set within StartNew and no file
    // is made.
    const QString key = Start("passwd.flv", "file:///etc/passwd");
    EXPECT_EQ(Status(key), "Failed! Only http and https addresses are downloaded, not file: addresses");
    EXPECT_EQ(scheduler.ProcessCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(Saved("passwd.flv")));
    // StartRow accepts a failed row like a cancelled one, even though this address will fail
    // again.
    EXPECT_TRUE(scheduler.StartRow(key)) << "a failed row can be started again";
}

TEST_F(DownloadSchedulerTest, AHostileRedirectLeavesARowThatIsNeitherBusyNorWaiting)
{
    // The redirect target holds a waiting status word and a percent sign, which may reach the
    // failure text. The checks below show that the row still reads as ended.
    server.RouteRedirect("/clip.flv", "ftp://host/Waitting.../50%25");
    const QString key = Start("clip.flv", server.Url("/clip.flv"));
    WAIT_UNTIL(Status(key).startsWith("Failed! "), 5000);
    EXPECT_FALSE(StatusText::IsBusy(Status(key)));
    EXPECT_FALSE(StatusText::IsWaiting(Status(key)));
    EXPECT_EQ(scheduler.ProcessCount(), 0);
}

TEST_F(DownloadSchedulerTest, ShutdownStopsEveryJobAndStartsNoneAfterwards)
{
    const QStringList keys = StartStalling(6);
    // Shutdown cancels the five running jobs synchronously and leaves the waiting row as it is,
    // without starting it.
    scheduler.Shutdown();
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(Status(keys[index]), "Cancelled!") << index;
    EXPECT_EQ(Status(keys[5]), "Waitting...");
    EXPECT_EQ(scheduler.ProcessCount(), 0);
    EXPECT_EQ(scheduler.RunningJobs(), 0);
    // After Shutdown, StartNew returns an empty key and adds no row, so the count stays six.
    EXPECT_TRUE(Start("late.flv", Stalling("/late.flv")).isEmpty());
    EXPECT_FALSE(scheduler.StartRow(keys[0]));
    EXPECT_EQ(list.Count(), 6);
}

class ConversionTest : public DownloadSchedulerTest {
protected:
    // A downloaded "media file" that is the stand-in transcoder's script.
    QString Script(const QString& path, const QStringList& directives)
    {
        server.RouteBody(path, directives.join('\n').toLatin1() + '\n');
        return server.Url(path);
    }

    void SetUp() override { scheduler.setApplicationDirectory(standIn.Directory()); }

    StandIn standIn;
};

TEST_F(ConversionTest, AGoodConversionNamesTheConvertedFileAndDeletesTheDownload)
{
    // A duration of 10 s and a time of 5 s give "Convertting (50%)". The sleep keeps that status
    // up long enough to be seen.
    const QString url = Script("/clip.flv", {"out Duration: 00:00:10.00\\n", "out time=5.00\\n", "sleep 300", "exit 0"});
    QStringList seen;
    const QString key = Start("clip.flv", url, "AVI - DivX Video (*.avi)");
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&] { seen.append(Status(key)); });
    WAIT_UNTIL(Status(key).startsWith("Finished! "), 10000);
    // The converted file's name adds C before the new extension: clip.flv becomes clipC.avi.
    EXPECT_EQ(Name(key), "clipC.avi");
    const qint64 converted = QFileInfo(Saved("clipC.avi")).size();
    ASSERT_GT(converted, 0);
    EXPECT_EQ(Status(key), StatusText::Converted(converted)) << "one blank";
    EXPECT_FALSE(QFileInfo::exists(Saved("clip.flv")));
    EXPECT_TRUE(seen.contains("Convertting (50%)"));
    EXPECT_EQ(scheduler.ProcessCount(), 0);
}

TEST_F(ConversionTest, AFailedConversionKeepsTheDownloadAndNamesItAgain)
{
    // Exit status 1 makes the conversion fail, and its text names that status.
    const QString url = Script("/clip.flv", {"out garbage\\n", "exit 1"});
    const QStringList keys = {Start("clip.flv", url, "AVI - DivX Video (*.avi)")};
    WAIT_UNTIL(Status(keys[0]).startsWith("Failed! "), 10000);
    EXPECT_EQ(Status(keys[0]), "Failed! the transcoder ended with status 1");
    // Name returns to the download, so opening the row finds the file kept on disk.
    EXPECT_EQ(Name(keys[0]), "clip.flv") << "Play opens the download";
    EXPECT_TRUE(QFileInfo::exists(Saved("clip.flv")));
    EXPECT_EQ(scheduler.ProcessCount(), 0);
}

// The conversion waits for the downloaded file a bounded time, then gives
// up and frees the job's place.
TEST_F(ConversionTest, ADownloadThatVanishesBeforeItsConversionFailsTheJob)
{
    // Saved reports the downloaded path. Removing it there leaves the conversion nothing to wait
    // for.
    QObject::connect(&scheduler, &DownloadScheduler::Saved,
                     [](const QString&, const QString& path, qint64) { QFile::remove(path); });
    const QString key = Start("clip.flv", Script("/clip.flv", {"exit 0"}), "AVI - DivX Video (*.avi)");
    // The job waits up to FileWaitLimitMs for the file, so the deadline allows that plus a margin.
    WAIT_UNTIL(Status(key).startsWith("Failed! "), DownloadJob::FileWaitLimitMs + 5000);
    EXPECT_EQ(Status(key), "Failed! the downloaded file is missing");
    EXPECT_EQ(Name(key), "clip.flv");
    EXPECT_FALSE(QFileInfo::exists(Saved("clipC.avi"))) << "no transcoder ran";
    EXPECT_EQ(scheduler.ProcessCount(), 0);
}

TEST_F(ConversionTest, AFormatOfTheFilesOwnExtensionIsNotConverted)
{
    // exit 1 would fail the row if the transcoder ran, so reaching "Finished!" shows the AVI
    // download was kept as fetched.
    const QString key = Start("clip.avi", Script("/clip.avi", {"exit 1"}), "AVI - DivX Video (*.avi)");
    WAIT_UNTIL(Status(key).startsWith("Finished!  "), 10000);
    EXPECT_TRUE(QFileInfo::exists(Saved("clip.avi")));
}

TEST_F(ConversionTest, StopEndsARunningConversionAndKeepsTheDownload)
{
    // A time of 1 s out of 10 s gives 10%. The long sleep keeps the conversion running until Stop
    // ends it.
    const QString url = Script("/clip.flv", {"out Duration: 00:00:10.00\\n", "out time=1.00\\n", "sleep 20000"});
    // The second job stalls, so one job still runs after the conversion is stopped.
    const QStringList keys = {Start("clip.flv", url, "AVI - DivX Video (*.avi)"), Start("next.flv", Stalling("/next.flv"))};
    WAIT_UNTIL(Status(keys[0]) == QString("Convertting (10%)"), 10000);
    QSignalSpy cancelled(&scheduler, &DownloadScheduler::ConversionCancelled);
    EXPECT_TRUE(scheduler.Stop(keys[0]));
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_EQ(Status(keys[0]), "Cancelled!");
    EXPECT_EQ(Name(keys[0]), "clip.flv");
    EXPECT_TRUE(QFileInfo::exists(Saved("clip.flv")));
    EXPECT_EQ(scheduler.ProcessCount(), 1);
}

TEST_F(ConversionTest, AnUnknownFormatIsReportedAndFailsTheConversion)
{
    QSignalSpy unsupported(&scheduler, &DownloadScheduler::NotSupported);
    // An unknown format is reported once through NotSupported, and its text becomes the failure
    // text.
    const QString key = Start("clip.flv", Script("/clip.flv", {"exit 0"}), "XYZ - No Such Format (*.xyz)");
    WAIT_UNTIL(Status(key).startsWith("Failed! "), 10000);
    ASSERT_EQ(unsupported.size(), 1);
    EXPECT_EQ(unsupported[0][0].toString(), "Not Supported");
    EXPECT_EQ(Status(key), "Failed! Not Supported");
    EXPECT_TRUE(QFileInfo::exists(Saved("clip.flv")));
    EXPECT_EQ(scheduler.ProcessCount(), 0);
}

} // namespace
