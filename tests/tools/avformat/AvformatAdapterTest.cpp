/*
 * Runs the built adapter as a real child process against the ffmpeg found on PATH, checking its
 * behaviour from outside. The suite setup writes one short clip into a temporary folder that every
 * test shares. `runAdapter` starts the adapter there with stdin closed and stdout and stderr
 * merged, then returns the exit code and all text. The tests cover the reduced progress output,
 * file names that look like options, passing on ffmpeg's errors, refusal to overwrite, a missing
 * ffmpeg and a wrong command shape. The `StoppingTheAdapter` fixture keeps ffmpeg blocked on a
 * named pipe, finds its process through /proc, and checks that killing or terminating the adapter
 * also ends ffmpeg.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// `STRANDLE_BIN_DIR` is a macro defined outside this file. Despite its name, the adapter is
// started directly as an executable.
const QString kAdapter = QStringLiteral(STRANDLE_BIN_DIR "/avformat.dll");

// The DivX preset's options as the converter passes them.
const QStringList kDivX = {"-y",     "-b",         "512k", "-r",  "29.97", "-vcodec", "mpeg4", "-vtag", "divx",
                           "-acodec", "libmp3lame", "-ab",  "128k", "-ar",  "44100",  "-ac",   "2"};

// `exitCode` stays -1 unless the process reports one.
struct AdapterRun {
    int exitCode = -1;
    QString output;
};

// Builds the only shape the adapter accepts: "-i", source, options, destination.
QStringList adapterArguments(const QString& source, const QStringList& options, const QString& destination)
{
    return QStringList{"-i", source} + options + QStringList{destination};
}

AdapterRun runAdapter(const QStringList& arguments, const QString& folder,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess adapter;
    // Merging the two streams lets one string hold both the rewritten progress and the error text.
    // As a result, tests cannot tell which stream a line came from.
    adapter.setProcessChannelMode(QProcess::MergedChannels);
    adapter.setWorkingDirectory(folder);
    adapter.setProcessEnvironment(environment);
    adapter.start(kAdapter, arguments);
    // With stdin at end of file, nothing the adapter or ffmpeg might ask can block; the read just
    // ends instead of hanging until the timeout.
    adapter.closeWriteChannel();
    // The wait is capped at 60 seconds. `EXPECT` keeps going, so whatever output exists is still
    // returned for the caller's assertions.
    EXPECT_TRUE(adapter.waitForFinished(60000)) << "the adapter did not finish";
    EXPECT_EQ(adapter.exitStatus(), QProcess::NormalExit);
    return {adapter.exitCode(), QString::fromUtf8(adapter.readAll())};
}

// A two-second clip with sound, written by ffmpeg itself.
class AvformatAdapter : public testing::Test {
protected:
    // Runs once for the whole suite. It mixes a 2-second 160x120, 25 fps test pattern with a
    // 2-second 440 Hz tone, encoded as flv video and mp3 audio. "-shortest" stops at the shorter
    // of the two streams.
    static void SetUpTestSuite()
    {
        // Deleting the `QTemporaryDir` in `TearDownTestSuite` removes the folder and every file
        // the tests left in it.
        folder = new QTemporaryDir;
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                                "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "flv", "-c:a",
                                "libmp3lame", "-shortest", "-y", folder->filePath("clip.flv")});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    // Every name resolves inside the one shared folder, so files written by one test remain for
    // later tests.
    static QString path(const QString& name) { return folder->filePath(name); }

    // An inline static member can be defined in the class; it is null outside the suite's
    // lifetime.
    static inline QTemporaryDir* folder = nullptr;
};

TEST_F(AvformatAdapter, ConvertsAndReportsDurationOnceThenSecondsOnly)
{
    // Uses the preset words with the leading "-y", so the output may be overwritten.
    const AdapterRun run = runAdapter(adapterArguments(path("clip.flv"), kDivX, path("good.avi")), folder->path());
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_GT(QFileInfo(path("good.avi")).size(), 0);

    // `SkipEmptyParts` drops the empty piece after the final newline.
    const QStringList lines = run.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << run.output.toStdString();
    // The clip lasts about two seconds, so the one duration line may read 00:00:01.xx or
    // 00:00:02.xx. After it, only "time=" lines in seconds with two decimals are allowed.
    EXPECT_TRUE(QRegularExpression("^Duration: 00:00:0[12]\\.\\d\\d$").match(lines.first()).hasMatch())
        << lines.first().toStdString();
    double last = -1;
    for (const QString& line : lines.mid(1)) {
        const QRegularExpressionMatch progress = QRegularExpression("^time=(\\d+\\.\\d\\d)$").match(line);
        ASSERT_TRUE(progress.hasMatch()) << "unexpected line: " << line.toStdString();
        const double seconds = progress.captured(1).toDouble();
        // Positions must never go backwards, and the last one must land within 0.2 s of the clip's
        // 2.0 s.
        EXPECT_GE(seconds, last);
        last = seconds;
    }
    EXPECT_NEAR(last, 2.0, 0.2);
}

TEST_F(AvformatAdapter, FileNamesThatLookLikeOptionsOrProtocolsStayFiles)
{
    // Each pair tests one trap: a source that looks like an option, a destination with a space and
    // an option inside, a source spelled like ffmpeg's stdin protocol, and "-y" as a destination.
    // The names are relative, so they resolve in the folder the adapter runs in.
    const std::pair<QString, QString> names[] = {
        {"-f", "x -y.avi"},
        {"-deinterlace", "-sameq.avi"},
        {"pipe:0", "-y"},
    };
    for (const auto& [source, destination] : names) {
        SCOPED_TRACE(source.toStdString() + " -> " + destination.toStdString());
        // `QFile::copy` will not overwrite an existing file, so any copy left by an earlier run is
        // removed first.
        QFile::remove(path(source));
        ASSERT_TRUE(QFile::copy(path("clip.flv"), path(source)));
        // The destination has no extension to tell the format by in one case.
        const QStringList options = destination.endsWith(".avi") ? kDivX : kDivX + QStringList{"-f", "avi"};
        const AdapterRun run = runAdapter(adapterArguments(source, options, destination), folder->path());
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_GT(QFileInfo(path(destination)).size(), 0);
    }
}

TEST_F(AvformatAdapter, AnEncoderFfmpegLacksFailsWithItsError)
{
    // "nosuch" is not a known encoder, so ffmpeg fails. Its own message must reach the output, and
    // no output file may be left behind.
    const AdapterRun run = runAdapter(adapterArguments(path("clip.flv"), {"-y", "-vcodec", "nosuch"}, path("bad.avi")),
                               folder->path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("Unknown encoder 'nosuch'")) << run.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("bad.avi")));
}

TEST_F(AvformatAdapter, WithoutOverwriteAnExistingOutputIsRefusedWithoutAsking)
{
    QFile existing(path("kept.avi"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();

    // `kDivX.mid(1)` drops the leading "-y", so overwriting is not allowed. Combined with the
    // closed stdin, ffmpeg must refuse rather than prompt. The file must keep its 4 bytes, "keep".
    const AdapterRun run = runAdapter(adapterArguments(path("clip.flv"), kDivX.mid(1), path("kept.avi")), folder->path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("already exists")) << run.output.toStdString();
    EXPECT_EQ(QFileInfo(path("kept.avi")).size(), 4);
}

TEST_F(AvformatAdapter, MissingFfmpegIsOneClearErrorLine)
{
    QTemporaryDir emptyFolder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only PATH is replaced, by an empty folder, so no ffmpeg can be found while the rest of the
    // environment stays as it is.
    environment.insert("PATH", emptyFolder.path());
    const AdapterRun run = runAdapter(adapterArguments(path("clip.flv"), kDivX, path("none.avi")), folder->path(), environment);
    EXPECT_NE(run.exitCode, 0);
    // The whole output must be exactly this single line, prefixed with the adapter's name.
    EXPECT_EQ(run.output, "avformat.dll: ffmpeg was not found on PATH (Debian package \"ffmpeg\")\n");
}

TEST_F(AvformatAdapter, RefusesACommandLineOfAnotherShape)
{
    // Two bare paths without "-i" do not match the accepted shape, so the adapter prints its usage
    // and fails.
    const AdapterRun run = runAdapter({path("clip.flv"), path("out.avi")}, folder->path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.startsWith("avformat.dll: usage:")) << run.output.toStdString();
}

// The adapter's ffmpeg waits for ever on a named pipe nobody writes to, so
// it is certainly still running when the adapter is stopped.
class StoppingTheAdapter : public AvformatAdapter {
protected:
    // `mkfifo` returns 0 on success. Opening the pipe for reading blocks until a writer appears,
    // and none ever does, so ffmpeg stays stuck. Both tests use the same pipe name, so the pipe
    // must not exist when this runs.
    void SetUp() override
    {
        fifo = path("waiting.flv");
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // No working folder is set here, which is fine because all paths are absolute.
        adapter.start(kAdapter, adapterArguments(fifo, kDivX, path("never.avi")));
        ASSERT_TRUE(adapter.waitForStarted());
        // The adapter only starts ffmpeg some time after it starts itself, so `childFfmpeg` polls
        // until the child shows up.
        ffmpeg = childFfmpeg(static_cast<pid_t>(adapter.processId()));
        ASSERT_TRUE(ffmpeg) << "the adapter started no ffmpeg";
    }
    void TearDown() override
    {
        // Kills the adapter only if a test left it running, so nothing outlives the test.
        if (adapter.state() != QProcess::NotRunning) {
            adapter.kill();
            adapter.waitForFinished();
        }
        // Removing the pipe lets the next test's `mkfifo` succeed.
        QFile::remove(fifo);
    }

    // Returns an empty array when the file cannot be read, for example once the process is gone.
    static QByteArray procFile(pid_t pid, const char* name)
    {
        QFile file(QString("/proc/%1/%2").arg(pid).arg(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The child of `parent` once it has become ffmpeg.
    static std::optional<pid_t> childFfmpeg(pid_t parent)
    {
        // Polls up to 500 rounds 10 ms apart, about five seconds plus the time each scan takes.
        for (int attempt = 0; attempt < 500; ++attempt) {
            for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
                bool numeric = false;
                const pid_t pid = entry.toInt(&numeric);
                const QByteArray stat = procFile(pid, "stat");
                if (!numeric || stat.isEmpty())
                    continue;
                // The command name in stat sits in parentheses and may itself hold spaces or ')'.
                // The split therefore starts two characters after the last ')'. After that, field
                // 0 is the state and field 1 is the parent's pid.
                const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
                // Right after forking, the child still carries the parent's name. Requiring
                // "ffmpeg\n" from comm waits until the child has actually become ffmpeg.
                if (fields.size() > 1 && fields[1].toInt() == parent && procFile(pid, "comm") == "ffmpeg\n")
                    return pid;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    // ffmpeg has put in its own SIGTERM handler: from then on it ends
    // cleanly on SIGTERM, but not while it waits in open() on the pipe.
    static bool catchesTerminate(pid_t pid)
    {
        // SigCgt is a hexadecimal mask of caught signals, where signal n uses bit n-1. For SIGTERM
        // (15) that is bit 14, value 0x4000.
        for (int attempt = 0; attempt < 500; ++attempt) {
            for (const QByteArray& line : procFile(pid, "status").split('\n'))
                if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Gone, or a zombie left for whoever inherited it to reap.
    static bool ends(pid_t pid)
    {
        for (int attempt = 0; attempt < 500; ++attempt) {
            const QByteArray stat = procFile(pid, "stat");
            // The state letter is the first character after ") ". Z and X mean the process is
            // finished even if nobody has reaped it yet.
            const QByteArray state = stat.mid(stat.lastIndexOf(')') + 2, 1);
            if (stat.isEmpty() || state == "Z" || state == "X")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The pipe's path, which `TearDown` removes.
    QString fifo;
    QProcess adapter;
    // ffmpeg's pid, found in `SetUp`. Tests dereference it only after `SetUp` has asserted it is
    // present.
    std::optional<pid_t> ffmpeg;
};

TEST_F(StoppingTheAdapter, KillingItKillsFfmpeg)
{
    // SIGKILL gives the adapter no chance to act, yet ffmpeg must still end.
    adapter.kill();
    ASSERT_TRUE(adapter.waitForFinished(10000));
    EXPECT_TRUE(ends(*ffmpeg)) << "ffmpeg " << *ffmpeg << " outlived the adapter";
}

// The SIGTERM passed on cannot end an ffmpeg that waits in open(): the
// adapter kills it after its grace period and reports the kill.
TEST_F(StoppingTheAdapter, TerminatingItEndsEvenAStuckFfmpegAndFails)
{
    // Waits until ffmpeg handles SIGTERM itself. Without that handler, the signal would simply end
    // ffmpeg and the grace-period path would go untested.
    ASSERT_TRUE(catchesTerminate(*ffmpeg));
    // On Unix `terminate` sends SIGTERM.
    adapter.terminate();
    ASSERT_TRUE(adapter.waitForFinished(10000));
    // The adapter must exit on its own with 137 (128 + 9, the number of SIGKILL), rather than
    // dying from a signal.
    EXPECT_EQ(adapter.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(adapter.exitCode(), 128 + SIGKILL);
    EXPECT_TRUE(ends(*ffmpeg)) << "ffmpeg " << *ffmpeg << " outlived the adapter";
}

} // namespace
