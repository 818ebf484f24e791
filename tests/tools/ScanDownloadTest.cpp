// strandle-scan --download, run as a user runs it: a capture of requests for
// files on a private nginx, and the folder the files are saved into.
#include "platform/LinkLayer.h"
#include "support/Frames.h"
#include "support/NginxServer.h"
#include "support/PcapWriter.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ScanRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// strandle-scan --download, started and not yet waited for: the test's event
// loop runs until it ends, so that a scripted server of the test answers it
// and the test can act on the folder meanwhile.
class Scan {
public:
    Scan(const QString& capture, const QString& folder, const QStringList& more = {})
    {
        process_.start(QStringLiteral(STRANDLE_BIN_DIR "/strandle-scan"),
                       QStringList {capture, QStringLiteral("--download"), folder} + more);
    }

    ScanRun Wait()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return process_.state() == QProcess::NotRunning; }, 60000))
            << "strandle-scan did not finish";
        return {process_.exitCode(), QString::fromUtf8(process_.readAllStandardOutput()),
                QString::fromUtf8(process_.readAllStandardError())};
    }

private:
    QProcess process_;
};

ScanRun ScanAndDownload(const QString& capture, const QString& folder, const QStringList& more = {})
{
    return Scan(capture, folder, more).Wait();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ScanDownloadTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        nginx = std::make_unique<NginxServer>();
        // Files under slow/ are still arriving for seconds after their first bytes.
        nginx->LimitRate(QStringLiteral("slow"), 100'000);
        if (!nginx->Start())
            FAIL() << nginx->error().toStdString();
        clip = nginx->AddFile(QStringLiteral("media/clip.flv"), 1'500'000, 1);
        longName = nginx->AddFile(QStringLiteral("media/a_very_long_file_name_2.mp4"), 1'600'000, 2);
        nginx->AddFile(QStringLiteral("media/small.flv"), 204'799, 3);
        nginx->AddFile(QStringLiteral("media/song.mp3"), 204'800, 4);
        nginx->AddFile(QStringLiteral("media/twin-a.mp4"), 700'000, 5);
        nginx->AddFile(QStringLiteral("media/twin-b.mp4"), 700'000, 6);
        other = nginx->AddFile(QStringLiteral("media/other.flv"), 1'700'000, 8);
        nginx->AddFile(QStringLiteral("slow/clip.flv"), 400'000, 9);
    }
    static void TearDownTestSuite() { nginx.reset(); }

    // A capture of one GET per path, from the browser to nginx or to the
    // server at the address given.
    QString Capture(const QStringList& paths, const QString& server = nginx->Url(QString()))
    {
        const QString file = folder.filePath(QStringLiteral("requests.pcap"));
        PcapWriter pcap(file.toStdString(), LinkLayer::Ethernet);
        const uint16_t port = uint16_t(QUrl(server).port());
        uint16_t clientPort = 40000;
        for (const QString& path : paths) {
            const std::string request = "GET " + path.toStdString() + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                + "\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\nConnection: keep-alive\r\n\r\n";
            pcap.add(1700000000, clientPort, Frames::EthernetTcp("127.0.0.1", "127.0.0.1", clientPort, port, request));
            ++clientPort;
        }
        EXPECT_TRUE(pcap.close());
        return file;
    }

    QString Saved(const QString& name) const { return folder.filePath(QStringLiteral("saved/") + name); }

    static inline std::unique_ptr<NginxServer> nginx;
    static inline QByteArray clip;
    static inline QByteArray longName;
    static inline QByteArray other;
    QTemporaryDir folder;
};

TEST_F(ScanDownloadTest, SavesTheOfferedFilesUnderTheProposedNamesAndSkipsTheOthers)
{
    const QString capture = Capture({QStringLiteral("/media/clip.flv"), QStringLiteral("/media/a_very_long_file_name_2.mp4"),
                                     QStringLiteral("/media/small.flv"), QStringLiteral("/media/song.mp3"),
                                     QStringLiteral("/media/none.flv"), QStringLiteral("/media/other.flv?start=0")});
    const ScanRun run = ScanAndDownload(capture, folder.filePath(QStringLiteral("saved")));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), 6) << "every URL is still printed";

    EXPECT_EQ(ReadFile(Saved(QStringLiteral("clip.flv"))), clip);
    // The stem of the last 15 characters of the name.
    EXPECT_EQ(ReadFile(Saved(QStringLiteral("file_name_2.mp4"))), longName);
    EXPECT_EQ(QFileInfo(Saved(QStringLiteral("song.mp3"))).size(), 204'800) << "204800 bytes are offered";
    // A URL without a media file name is named after the time of day.
    const QStringList timeNamed = QDir(Saved(QString())).entryList({QStringLiteral("??????.flv")});
    ASSERT_EQ(timeNamed.size(), 1) << QDir(Saved(QString())).entryList().join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}\\.flv$")).match(timeNamed.front()).hasMatch());
    EXPECT_EQ(ReadFile(Saved(timeNamed.front())), other);
    EXPECT_EQ(QDir(Saved(QString())).entryList(QDir::Files).size(), 4);

    EXPECT_EQ(run.err.count(QStringLiteral("strandle-scan: saved ")), 4) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("small.flv: smaller than 200 KiB (204799 bytes)"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("none.flv: the size probe failed"))) << run.err.toStdString();
}

TEST_F(ScanDownloadTest, NeverOverwritesAFileAndSkipsTheSizeOfferedLast)
{
    QDir().mkpath(Saved(QString()));
    QFile existing(Saved(QStringLiteral("clip.flv")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    const ScanRun first = ScanAndDownload(Capture({QStringLiteral("/media/clip.flv")}), Saved(QString()));
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(ReadFile(Saved(QStringLiteral("clip.flv"))), "keep me");
    EXPECT_EQ(ReadFile(Saved(QStringLiteral("clip (1).flv"))), clip);

    // Whichever twin answers first is offered; the other has its size.
    const ScanRun twins = ScanAndDownload(Capture({QStringLiteral("/media/twin-a.mp4"), QStringLiteral("/media/twin-b.mp4")}),
                                          Saved(QString()));
    EXPECT_EQ(twins.exitCode, 0) << twins.err.toStdString();
    const bool a = QFile::exists(Saved(QStringLiteral("twin-a.mp4")));
    const bool b = QFile::exists(Saved(QStringLiteral("twin-b.mp4")));
    EXPECT_NE(a, b);
    EXPECT_TRUE(twins.err.contains(QStringLiteral(": the same size as the file offered last (700000 bytes)"))) << twins.err.toStdString();
}

// ffprobe's name of the container and first stream of a file.
QString Probe(const QString& file)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                              QStringLiteral("format=format_name:stream=codec_name"), QStringLiteral("-of"),
                                              QStringLiteral("csv=p=0"), file});
    ffprobe.waitForFinished(30000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).simplified();
}

TEST_F(ScanDownloadTest, ConvertsEachSavedFileAndDeletesTheDownloadOnlyWhenTheConversionSucceeded)
{
    // A real FLV with sound, large enough to be offered.
    QProcess ffmpeg;
    const QString movie = nginx->Root() + QStringLiteral("/media/movie.flv");
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("testsrc=size=320x240:rate=25:duration=3,noise=alls=60:allf=t"), QStringLiteral("-f"),
                                            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=3"),
                                            QStringLiteral("-b:v"), QStringLiteral("2M"), QStringLiteral("-acodec"),
                                            QStringLiteral("libmp3lame"), movie});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    ASSERT_GE(QFileInfo(movie).size(), 204'800);
    // Not a movie at all: the transcoder fails on it.
    nginx->AddFile(QStringLiteral("media/noise.flv"), 300'000, 7);

    const ScanRun run = ScanAndDownload(Capture({QStringLiteral("/media/movie.flv"), QStringLiteral("/media/noise.flv")}),
                                        Saved(QString()),
                                        {QStringLiteral("--convert"), QStringLiteral("MP3 - MPEG Layer-3 Audio (*.mp3)")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(Probe(Saved(QStringLiteral("movieC.mp3"))), QStringLiteral("mp3 mp3"));
    EXPECT_FALSE(QFile::exists(Saved(QStringLiteral("movie.flv")))) << "a converted download is deleted";
    EXPECT_TRUE(run.err.contains(QStringLiteral("converted to ") + Saved(QStringLiteral("movieC.mp3")))) << run.err.toStdString();
    EXPECT_EQ(QFileInfo(Saved(QStringLiteral("noise.flv"))).size(), 300'000) << "a failed conversion keeps the download";
    EXPECT_TRUE(run.err.contains(QStringLiteral("failed to convert ") + Saved(QStringLiteral("noise.flv"))))
        << run.err.toStdString();
}

TEST_F(ScanDownloadTest, AFolderThatCannotBeMadeIsAnError)
{
    QFile blocker(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ScanRun run = ScanAndDownload(Capture({QStringLiteral("/media/clip.flv")}), folder.filePath(QStringLiteral("file/sub")));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot save into"))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

// The save folder is deleted while a transfer writes into it: the bytes go
// with it, and the run says so instead of calling the file saved (and, when
// a conversion was asked for, instead of converting what is not there).
TEST_F(ScanDownloadTest, AFolderDeletedDuringTheTransferFailsTheDownload)
{
    const QStringList convert = {QStringLiteral("--convert"), QStringLiteral("MP3 - MPEG Layer-3 Audio (*.mp3)")};
    for (const QStringList& more : {QStringList(), convert}) {
        SCOPED_TRACE(more.join(' ').toStdString());
        const QString saved = folder.filePath(QStringLiteral("vanishing"));
        Scan scan(Capture({QStringLiteral("/slow/clip.flv")}), saved, more);
        WAIT_UNTIL(QFileInfo(saved + QStringLiteral("/clip.flv")).size() > 0, 20000);
        ASSERT_TRUE(QDir(saved).removeRecursively());
        const ScanRun run = scan.Wait();
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("strandle-scan: failed ") + saved + QStringLiteral("/clip.flv: ")))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("saved "))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("convert"))) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(saved));
    }
}

// A link in the save folder under the proposed name, dangling or not, leads
// nowhere: the file is saved beside it under a name of its own, and what the
// link points at is neither made nor changed.
TEST_F(ScanDownloadTest, NeverWritesThroughALinkInTheFolder)
{
    const QString outside = folder.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(Saved(QString())));
    QFile victim(outside + QStringLiteral("/victim.flv"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/made.flv"), Saved(QStringLiteral("clip.flv"))));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.flv"), Saved(QStringLiteral("other.flv"))));

    const ScanRun run = ScanAndDownload(Capture({QStringLiteral("/media/clip.flv"), QStringLiteral("/media/other.flv")}),
                                        Saved(QString()));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/made.flv")));
    EXPECT_EQ(ReadFile(outside + QStringLiteral("/victim.flv")), "keep me");
    EXPECT_TRUE(QFileInfo(Saved(QStringLiteral("clip.flv"))).isSymLink());
    EXPECT_TRUE(QFileInfo(Saved(QStringLiteral("other.flv"))).isSymLink());
    EXPECT_TRUE(ReadFile(Saved(QStringLiteral("clip (1).flv"))) == clip);
    EXPECT_TRUE(ReadFile(Saved(QStringLiteral("other (1).flv"))) == other);
}

// The probe announced a size; the transfer then brings fewer bytes and ends
// as if whole (a length of 0, or no length and the connection closed early).
// That is no saved file.
TEST_F(ScanDownloadTest, ATransferShorterThanTheProbeAnnouncedFails)
{
    ScriptedHttpServer server;
    const auto probed = [&server](const QString& path, qint64 size, const QByteArray& transfer) {
        server.RouteOnce(path, "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n" + QByteArray(1000, 'p'),
                         ScriptedHttpServer::Then::Stall);
        server.Route(path, transfer);
    };
    probed(QStringLiteral("/zero.flv"), 300'000, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    probed(QStringLiteral("/unsized.flv"), 300'001, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(1000, 'u'));

    const ScanRun run = ScanAndDownload(Capture({QStringLiteral("/zero.flv"), QStringLiteral("/unsized.flv")}, server.Url(QString())),
                                        Saved(QString()));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("saved "))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("failed ") + Saved(QStringLiteral("zero.flv: ")))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(" 0 of the 300000 bytes"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("failed ") + Saved(QStringLiteral("unsized.flv: ")))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(" 1000 of the 300001 bytes"))) << run.err.toStdString();
}

} // namespace
