/*
 * Tests the AVC conversion job end to end: the command line it builds from its fields, the errors
 * it raises when it cannot start, the arguments its transcoder receives, how it turns the
 * transcoder's output into Converting events, and how it ends, is cancelled or is deleted. Most
 * tests point setApplicationDirectory at a StandIn folder holding avformat.dll, or at a folder
 * without one, and use a source written by StandIn::Script from directives. A JobRecorder on the
 * job and on the QTimer passed to ConvertMedia collects Converting, Complete and ErrorEvent and
 * the timer's ticks; it is set up before ConvertMedia is called.
 */
#include "JobRecorder.h"
#include "StandIn.h"

#include "convert/AVC.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

using Events = std::vector<std::pair<int, int>>;

// A stand-in "out" directive that writes exactly these bytes.
QString Out(const QByteArray& Bytes)
{
    QString directive = QStringLiteral("out ");
    // Newline, carriage return, NUL and backslash become two-character escapes, and every other
    // byte is kept as one Latin-1 character; for example the bytes a, newline, b give the text out
    // a\nb with a literal backslash.
    for (const char byte : Bytes) {
        switch (byte) {
        case '\n': directive += QStringLiteral("\\n"); break;
        case '\r': directive += QStringLiteral("\\r"); break;
        case '\0': directive += QStringLiteral("\\0"); break;
        case '\\': directive += QStringLiteral("\\\\"); break;
        default: directive += QLatin1Char(byte); break;
        }
    }
    return directive;
}

// Text padded with blanks to a given number of bytes, to place what follows
// at a chosen offset of the output.
QByteArray Padded(const QByteArray& Text, qsizetype Width)
{
    // Callers pass a Width no smaller than Text; for example Padded("time=5.00", 128) is the 9
    // bytes of text followed by 119 blanks.
    return Text + QByteArray(Width - Text.size(), ' ');
}

// What one run leaves behind: the recorder's Converting pairs of (duration, position) in seconds,
// its Complete count and error messages, and the job's exit code and crash flag read after the
// end.
struct Outcome {
    Events converting;
    int complete = 0;
    QStringList errors;
    int exitCode = -2;
    bool crashed = false;
};

// Runs one job whose transcoder plays the directives.
Outcome RunStandIn(const QStringList& Directives)
{
    // The StandIn folder is the application directory, so the job finds avformat.dll there, and
    // the destination is also placed in it.
    StandIn standIn;
    AVC job;
    QTimer listener;
    job.setApplicationDirectory(standIn.Directory());
    JobRecorder recorder(job, listener);
    job.SourceFile(standIn.Script(QStringLiteral("clip.flv"), Directives));
    job.DestFile(standIn.Path(QStringLiteral("clipC.avi")));
    // Overwrite is always on here. EXPECT_TRUE rather than ASSERT lets a run that never ends still
    // return what it recorded.
    job.ConvertMedia(true, &listener);
    EXPECT_TRUE(recorder.WaitForEnd());
    // The fields are listed in the order Outcome declares them.
    return {recorder.converting, recorder.complete, recorder.errors, job.ExitCode(), job.Crashed()};
}

// Every field set, each as one step, in the order of the command line.
const std::vector<std::function<void(AVC&)>> EveryField = {
    [](AVC& j) { j.VideoBitrate(QStringLiteral("512k")); },
    [](AVC& j) { j.VideoFrameRate(QStringLiteral("29.97")); },
    [](AVC& j) { j.VideoSize(QStringLiteral("320x240")); },
    [](AVC& j) { j.VideoCodec(QStringLiteral("mpeg4 -vtag divx")); },
    [](AVC& j) { j.VideoFourCCTag(QStringLiteral("XVID")); },
    [](AVC& j) { j.VideoAspectRatio(QStringLiteral("4:3")); },
    [](AVC& j) { j.VideoBitrateTolerance(QStringLiteral("4000k")); },
    [](AVC& j) { j.ForceFormat(QStringLiteral("avi")); },
    [](AVC& j) { j.TargetFormat(QStringLiteral("vcd")); },
    [](AVC& j) { j.RateControlBuffer(QStringLiteral("2000k")); },
    [](AVC& j) { j.GroupOfPictureSize(QStringLiteral("250")); },
    [](AVC& j) { j.VideoQuantiserScale(QStringLiteral("25")); },
    [](AVC& j) { j.MaxVideoBitrate(QStringLiteral("1500k")); },
    [](AVC& j) { j.DeInterlace(true); },
    [](AVC& j) { j.SameQuality(true); },
    [](AVC& j) { j.AudioCodec(QStringLiteral("libmp3lame")); },
    [](AVC& j) { j.AudioFourCCTag(QStringLiteral("0x55")); },
    [](AVC& j) { j.AudioBitrate(QStringLiteral("128k")); },
    [](AVC& j) { j.AudioSamples(QStringLiteral("44100")); },
    [](AVC& j) { j.AudioChannels(QStringLiteral("2")); },
};

// The options for EveryField in the fixed order, as they read when overwrite is on: -y first, the
// codec value's own -vtag divx kept before the -vtag XVID of the FourCC field, and one blank after
// each value, so the destination follows directly.
const QString EveryOption = QStringLiteral(
    "-y -b 512k -r 29.97 -s 320x240 -vcodec mpeg4 -vtag divx -vtag XVID -aspect 4:3 -bt 4000k -f avi -target vcd "
    "-bufsize 2000k -g 250 -qscale 25 -maxrate 1500k -deinterlace -sameq -acodec libmp3lame -atag 0x55 -ab 128k "
    "-ar 44100 -ac 2 ");

// The command line is built before the transcoder is looked for, so a folder
// without one shows it without starting anything.
QString CommandLineWithoutTranscoder(const std::function<void(AVC&)>& Setup, bool OverWrite,
                                     const QString& Directory)
{
    // Directory holds no avformat.dll, so ConvertMedia raises only the locate error and starts
    // nothing, yet CommandLine is already built and can be read.
    AVC job;
    QTimer listener;
    job.setApplicationDirectory(Directory);
    Setup(job);
    QStringList errors;
    // Connected after Setup so only the errors of ConvertMedia are counted; the check right after
    // the call shows the error is raised within it.
    QObject::connect(&job, &AVC::ErrorEvent, [&](const QString& message) { errors += message; });
    job.ConvertMedia(OverWrite, &listener);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Unable to locate avformat.dll")});
    return job.CommandLine();
}

TEST(AVCCommandLine, OptionsFollowTheFixedOrderWhateverTheOrderOfSetting)
{
    QTemporaryDir empty;
    // Expected line: transcoder path, -i with the quoted source, every option, then the quoted
    // destination.
    const QString expected = empty.path() + QStringLiteral("/avformat.dll -i \"/media/a clip.flv\" ") + EveryOption +
                             QStringLiteral("\"/out/a clipC.avi\"");
    std::vector<std::function<void(AVC&)>> order = EveryField;
    std::reverse(order.begin(), order.end());
    // A fixed seed gives the same three shuffles on every run; round 0 uses the reversed order,
    // rounds 1 to 3 the shuffled ones.
    std::mt19937 random(5);
    for (int round = 0; round < 4; ++round) {
        const QString line = CommandLineWithoutTranscoder(
            [&](AVC& job) {
                // The destination is set before the fields and the source after them, to show
                // neither moves in the line either.
                job.DestFile(QStringLiteral("/out/a clipC.avi"));
                for (const auto& set : order)
                    set(job);
                job.SourceFile(QStringLiteral("/media/a clip.flv"));
            },
            true, empty.path());
        EXPECT_EQ(line, expected) << "round " << round;
        std::shuffle(order.begin(), order.end(), random);
    }
}

TEST(AVCCommandLine, OptionsTextCases)
{
    QTemporaryDir empty;
    const QString transcoder = empty.path() + QStringLiteral("/avformat.dll");
    struct Case {
        const char* name;
        std::function<void(AVC&)> setup;
        bool overWrite;
        QString options;
    };
    // With nothing set and no overwrite the options are empty, so the line is transcoder, -i
    // "/in/s.flv", "/out/d.avi". In "-y first", channels set before bitrate still give -y -b 1k
    // -ac 1. A value is written unchanged after one blank, so " 64k  x" yields -ab  64k  x with
    // its own spaces.
    const Case cases[] = {
        {"nothing set", [](AVC&) {}, false, QString()},
        {"overwrite alone", [](AVC&) {}, true, QStringLiteral("-y ")},
        {"divx codec words", [](AVC& j) { j.VideoCodec(QStringLiteral("mpeg4 -vtag divx")); }, false,
         QStringLiteral("-vcodec mpeg4 -vtag divx ")},
        {"-y first", [](AVC& j) { j.AudioChannels(QStringLiteral("1")); j.VideoBitrate(QStringLiteral("1k")); }, true,
         QStringLiteral("-y -b 1k -ac 1 ")},
        {"false flags write nothing", [](AVC& j) { j.DeInterlace(false); j.SameQuality(false); }, false, QString()},
        {"values are taken as they are", [](AVC& j) { j.AudioBitrate(QStringLiteral(" 64k  x")); }, false,
         QStringLiteral("-ab  64k  x ")},
    };
    for (const Case& c : cases) {
        const QString line = CommandLineWithoutTranscoder(
            [&](AVC& job) {
                c.setup(job);
                job.SourceFile(QStringLiteral("/in/s.flv"));
                job.DestFile(QStringLiteral("/out/d.avi"));
            },
            c.overWrite, empty.path());
        // Each case's options sit between the quoted source and the quoted destination.
        EXPECT_EQ(line, transcoder + QStringLiteral(" -i \"/in/s.flv\" ") + c.options + QStringLiteral("\"/out/d.avi\""))
            << c.name;
    }
}

TEST(AVCErrors, JobsThatCannotStartReportWhyAndClearTheirFields)
{
    QTemporaryDir empty;
    StandIn standIn;
    // A directory named avformat.dll in the empty folder shows that a folder by that name is not
    // taken as the transcoder.
    ASSERT_TRUE(QDir(empty.path()).mkdir(QStringLiteral("avformat.dll")));
    struct Case {
        const char* source;
        const char* dest;
        QString directory;
        const char* message;
    };
    // Source is checked before destination, so both empty reports the source; a missing folder and
    // one with only the directory both give the locate error.
    const Case cases[] = {
        {"", "/out/d.avi", standIn.Directory(), "No source filename defined"},
        {"", "", standIn.Directory(), "No source filename defined"},
        {"/in/s.flv", "", standIn.Directory(), "No destination filename defined"},
        {"/in/s.flv", "/out/d.avi", QDir::tempPath() + QStringLiteral("/no-such-folder"),
         "Unable to locate avformat.dll"},
        {"/in/s.flv", "/out/d.avi", empty.path(), "Unable to locate avformat.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        AVC job;
        QTimer listener;
        JobRecorder recorder(job, listener);
        job.setApplicationDirectory(c.directory);
        // Set only on the first attempt, so its absence from the second command line shows a
        // failed job clears its fields.
        job.VideoBitrate(QStringLiteral("512k"));
        job.SourceFile(QString::fromLatin1(c.source));
        job.DestFile(QString::fromLatin1(c.dest));
        job.ConvertMedia(true, &listener);
        EXPECT_EQ(recorder.errors, QStringList{QString::fromLatin1(c.message)});
        // A job that cannot start leaves the listener stopped.
        EXPECT_FALSE(listener.isActive());

        // The next job starts from empty fields.
        job.setApplicationDirectory(empty.path());
        job.SourceFile(QStringLiteral("/in/s.flv"));
        job.DestFile(QStringLiteral("/out/d.avi"));
        // Overwrite off and no options, so the expected line has no -y and nothing between source
        // and destination; this attempt also fails to locate the transcoder, so complete stays 0.
        job.ConvertMedia(false, &listener);
        EXPECT_EQ(job.CommandLine(), empty.path() + QStringLiteral("/avformat.dll -i \"/in/s.flv\" \"/out/d.avi\""));
        EXPECT_EQ(recorder.complete, 0);
    }
}

TEST(AVCErrors, ATranscoderThatCannotBeStartedIsAnErrorAndTheJobCanRunLater)
{
    StandIn standIn;
    const QString transcoder = standIn.Path(QStringLiteral("avformat.dll"));
    // Without the owner's execute bit avformat.dll exists but cannot be started, which is reported
    // as an error whose text begins with the prefix below.
    ASSERT_TRUE(QFile::setPermissions(transcoder, QFile::ReadOwner | QFile::WriteOwner));
    AVC job;
    QTimer listener;
    JobRecorder recorder(job, listener);
    job.setApplicationDirectory(standIn.Directory());
    const QString script = standIn.Script(QStringLiteral("s.flv"), {QStringLiteral("exit 0")});
    job.SourceFile(script);
    job.DestFile(standIn.Path(QStringLiteral("d.avi")));
    job.ConvertMedia(true, &listener);
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_TRUE(recorder.errors[0].startsWith(QStringLiteral("Unable to start avformat.dll: ")))
        << recorder.errors[0].toStdString();
    EXPECT_FALSE(listener.isActive());

    // The execute bit is restored, and source and destination are set again because the failed
    // start cleared them.
    ASSERT_TRUE(QFile::setPermissions(transcoder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    recorder.errors.clear();
    job.SourceFile(script);
    job.DestFile(standIn.Path(QStringLiteral("d.avi")));
    job.ConvertMedia(true, &listener);
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_EQ(recorder.complete, 1);
    EXPECT_TRUE(recorder.errors.isEmpty());
    // The script's exit 0 reaches ExitCode after Complete.
    EXPECT_EQ(job.ExitCode(), 0);
}

TEST(AVCProcess, TheTranscoderGetsEachWordAsOneArgumentWithoutAShell)
{
    StandIn standIn;
    AVC job;
    QTimer listener;
    JobRecorder recorder(job, listener);
    job.setApplicationDirectory(standIn.Directory());
    // Quotes, a dollar sign, parentheses and a semicolon in the names would be read by a shell;
    // the expected list shows each name arriving whole as one argument.
    const QString source = standIn.Script(QStringLiteral("it's \"my\" $(clip); ls.flv"), {});
    const QString dest = standIn.Path(QStringLiteral("it's \"my\" $(clip); lsC.avi"));
    job.VideoCodec(QStringLiteral("mpeg4 -vtag divx"));
    job.AudioBitrate(QStringLiteral("128k"));
    job.SourceFile(source);
    job.DestFile(dest);
    job.ConvertMedia(true, &listener);
    ASSERT_TRUE(recorder.WaitForEnd());
    // The codec value mpeg4 -vtag divx is split on blanks into three words, and -y comes after the
    // source here, unlike in CommandLine; Arguments reports the same list the transcoder recorded.
    const QStringList expected = {QStringLiteral("-i"), source, QStringLiteral("-y"), QStringLiteral("-vcodec"),
                                  QStringLiteral("mpeg4"), QStringLiteral("-vtag"), QStringLiteral("divx"),
                                  QStringLiteral("-ab"), QStringLiteral("128k"), dest};
    EXPECT_EQ(StandIn::RecordedArguments(dest), expected);
    EXPECT_EQ(job.Arguments(), expected);
}

TEST(AVCProcess, FileNamesThatStartWithADashStayFileNames)
{
    StandIn standIn;
    const QString previous = QDir::currentPath();
    // The names below are relative, so the current directory must be the StandIn folder for them
    // to resolve.
    ASSERT_TRUE(QDir::setCurrent(standIn.Directory()));
    AVC job;
    QTimer listener;
    JobRecorder recorder(job, listener);
    job.setApplicationDirectory(standIn.Directory());
    standIn.Script(QStringLiteral("-y.flv"), {QStringLiteral("exit 6")});
    job.SourceFile(QStringLiteral("-y.flv"));
    job.DestFile(QStringLiteral("-f.avi"));
    job.ConvertMedia(false, &listener);
    const bool ended = recorder.WaitForEnd();
    // Restored before the ASSERT, which returns early on failure and would otherwise leave the
    // current directory changed for later tests.
    QDir::setCurrent(previous);
    ASSERT_TRUE(ended);
    // The transcoder gets ./-y.flv and ./-f.avi, so the names are not read as options, while
    // CommandLine still shows them as they were set.
    EXPECT_EQ(StandIn::RecordedArguments(standIn.Path(QStringLiteral("-f.avi"))),
              (QStringList{QStringLiteral("-i"), QStringLiteral("./-y.flv"), QStringLiteral("./-f.avi")}));
    EXPECT_EQ(job.ExitCode(), 6);
    EXPECT_EQ(job.CommandLine(), standIn.Directory() + QStringLiteral("/avformat.dll -i \"-y.flv\" \"-f.avi\""));
}

// What the transcoder writes, all of it within one tick, and what the job raises.
TEST(AVCOutput, ReportsAreReadPerChunkOf128Bytes)
{
    struct Case {
        const char* name;
        QByteArray output;
        Events expected;
    };
    // The first chunk's Duration 01:02:03.45 gives 1*3600+2*60+3 = 3723, and the later Duration is
    // ignored. Time 12.34 gives 12, 3.5 and 42.6 round up, 59.6 gives 60. A marker reaching past
    // byte 127, or ending exactly there, is not found, while a number cut after 17 reads 17. Only
    // eight characters of a position are read, a clock position or N/A reads as 0 and 0 raises
    // nothing, and a duration with only two parts stays 0.
    const Case cases[] = {
        {"duration read once, then the position",
         Padded("  Duration: 01:02:03.45, start: 0.000000, bitrate: 364 kb/s\n", 128) +
             "  Duration: 00:00:10.00\nframe=  310 fps=0.0 q=2.0 size=  600kB time=12.34 bitrate=398.0kbits/s\r",
         {{3723, 12}}},
        {"clock duration", "Duration: 00:03:25\ntime=41.20\n", {{205, 41}}},
        {"duration rounded", "Duration: 0:0:59.6x time=3.5\n", {{60, 4}}},
        {"position 0 raises nothing", "Duration: 00:00:10.00\ntime=0.00 bitrate=N/A\n", {}},
        {"clock position reads as 0", "time=00:00:12.34 bitrate=N/A\n", {}},
        {"no number after the marker", "time=N/A bitrate=N/A\n", {}},
        {"marker cut by the chunk's end", Padded("", 125) + "time=12.34\n", {}},
        {"marker ends the chunk", Padded("", 123) + "time=12.34\n", {}},
        {"number cut by the chunk's end", Padded("", 121) + "time=17.84\n", {{0, 17}}},
        {"eight characters of the position", "time=123456789.5\n", {{0, 12345678}}},
        {"NUL characters are removed", QByteArray("time=\0" "42.6\n", 11), {{0, 43}}},
        {"duration in two parts stays 0", "Duration: 00:01\ntime=5.00\n", {{0, 5}}},
        {"the latest position of the tick",
         Padded("time=5.00", 128) + Padded("time=6.00", 128) + Padded("time=7.40\n", 128) + "time=0.00\n",
         {{0, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.output.size(), 4096) << "one write must reach the job at once";
        // The whole output goes out in one out directive, so it reaches the job within one tick.
        const Outcome outcome = RunStandIn({Out(c.output)});
        EXPECT_EQ(outcome.converting, c.expected);
        // Every case ends with exactly one Complete and no error, whatever the output held.
        EXPECT_EQ(outcome.complete, 1);
        EXPECT_TRUE(outcome.errors.isEmpty());
    }
}

TEST(AVCOutput, DurationIsKeptWhileTheJobRunsAndReadAfreshByTheNextJob)
{
    StandIn standIn;
    AVC job;
    QTimer listener;
    JobRecorder recorder(job, listener);
    job.setApplicationDirectory(standIn.Directory());
    job.SourceFile(standIn.Script(QStringLiteral("first.flv"),
                                  {Out("Duration: 01:02:03.45, start: 0\n"), QStringLiteral("sleep 700"),
                                   Out("Duration: 00:00:10.00\ntime=12.34\n")}));
    job.DestFile(standIn.Path(QStringLiteral("firstC.avi")));
    job.ConvertMedia(true, &listener);
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_EQ(recorder.converting, (Events{{3723, 12}}));

    // Cleared so the second job's events are checked on their own; the second job reads its
    // duration again, giving 10.
    recorder.complete = 0;
    recorder.converting.clear();
    job.SourceFile(standIn.Script(QStringLiteral("second.flv"), {Out("Duration: 00:00:10.00\ntime=5.00\n")}));
    job.DestFile(standIn.Path(QStringLiteral("secondC.avi")));
    job.ConvertMedia(true, &listener);
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_EQ(recorder.converting, (Events{{10, 5}}));
}

// A transcoder that writes megabytes is drained as fast as it writes: the job
// ends soon after it, with its last position, and raises at most one event a tick.
TEST(AVCOutput, ATalkativeTranscoderIsDrainedEveryTick)
{
    constexpr int lines = 40000;
    // The duration line is padded to 127 bytes plus a newline, so it fills exactly the first
    // 128-byte chunk; 11:06:40 is 11*3600+6*60+40 = 40000 seconds.
    QStringList directives = {Out(Padded("  Duration: 11:06:40.00, start: 0.000000", 127) + '\n')};
    for (int second = 1; second <= lines; ++second) {
        const QByteArray line = "frame=" + QByteArray::number(second * 25) + " fps=250 q=2.0 size=" +
                                QByteArray::number(second * 64) + "kB time=" + QByteArray::number(second) +
                                ".00 bitrate= 512.0kbits/s speed=10.0x";
        // Each progress line is likewise 128 bytes with its carriage return, one chunk apiece,
        // about 5 MB in all.
        directives += Out(Padded(line, 127) + '\r');
    }
    StandIn standIn;
    AVC job;
    QTimer listener;
    JobRecorder recorder(job, listener);
    job.setApplicationDirectory(standIn.Directory());
    job.SourceFile(standIn.Script(QStringLiteral("long.flv"), directives));
    job.DestFile(standIn.Path(QStringLiteral("longC.avi")));
    job.ConvertMedia(true, &listener);
    // A longer wait than the default, for the volume of output.
    ASSERT_TRUE(recorder.WaitForEnd(60000));
    EXPECT_EQ(recorder.complete, 1);
    ASSERT_FALSE(recorder.converting.empty());
    // The last event carries the duration 40000 and the final position 40000.
    EXPECT_EQ(recorder.converting.back(), std::make_pair(40000, lines));
    // The timer's ticks, and the one the transcoder's end brings forward.
    EXPECT_LE(static_cast<int>(recorder.converting.size()), recorder.ticks + 1);
    // The duration is constant, so sorted pairs mean positions never go back.
    EXPECT_TRUE(std::is_sorted(recorder.converting.begin(), recorder.converting.end()));
}

TEST(AVCEnd, TheExitStatusIsKeptAfterComplete)
{
    // Text the transcoder writes about a failure raises no ErrorEvent; the non-zero exit code is
    // the only sign and is still readable after Complete.
    const Outcome failed = RunStandIn({Out("Unknown encoder 'libfaad'\n"), QStringLiteral("exit 1")});
    EXPECT_EQ(failed.complete, 1);
    EXPECT_TRUE(failed.errors.isEmpty());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(failed.crashed);

    const Outcome good = RunStandIn({Out("time=1.00\n"), QStringLiteral("exit 0")});
    EXPECT_EQ(good.complete, 1);
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_FALSE(good.crashed);
}

TEST(AVCEnd, TheTimerIsSetTo300MsAndLeftStopped)
{
    StandIn standIn;
    AVC job;
    QTimer listener;
    // Set to 1000 first so the check below shows ConvertMedia sets the interval itself.
    listener.setInterval(1000);
    JobRecorder recorder(job, listener);
    job.setApplicationDirectory(standIn.Directory());
    // The 400 ms sleep keeps the transcoder running while the timer is checked.
    job.SourceFile(standIn.Script(QStringLiteral("s.flv"), {QStringLiteral("sleep 400")}));
    job.DestFile(standIn.Path(QStringLiteral("d.avi")));
    job.ConvertMedia(true, &listener);
    EXPECT_EQ(listener.interval(), 300);
    EXPECT_TRUE(listener.isActive());
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_FALSE(listener.isActive());
    const int ticks = recorder.ticks;
    // Two periods of a timer of the listener's period, started now: timers
    // fire in the order they fall due, so a listener that anything left
    // running or started again would have ticked before these two did.
    QTimer sentinel;
    sentinel.setInterval(listener.interval());
    int periods = 0;
    QObject::connect(&sentinel, &QTimer::timeout, [&periods] { ++periods; });
    sentinel.start();
    // Waits up to 5000 ms for the two periods; any tick of the listener in that time would raise
    // recorder.ticks.
    WAIT_UNTIL(periods == 2, 5000);
    EXPECT_EQ(recorder.ticks, ticks);
}

TEST(AVCEnd, CancelEndsOnlyThisJobsTranscoder)
{
    StandIn standIn;
    AVC cancelled;
    AVC other;
    QTimer cancelledListener;
    QTimer otherListener;
    JobRecorder cancelledEvents(cancelled, cancelledListener);
    JobRecorder otherEvents(other, otherListener);
    for (AVC* job : {&cancelled, &other})
        job->setApplicationDirectory(standIn.Directory());
    // A 60 s sleep keeps this transcoder running until it is cancelled; the other job sleeps 1500
    // ms and then exits 4.
    cancelled.SourceFile(standIn.Script(QStringLiteral("long.flv"), {QStringLiteral("sleep 60000")}));
    cancelled.DestFile(standIn.Path(QStringLiteral("longC.avi")));
    other.SourceFile(standIn.Script(QStringLiteral("other.flv"), {QStringLiteral("sleep 1500"), QStringLiteral("exit 4")}));
    other.DestFile(standIn.Path(QStringLiteral("otherC.avi")));
    cancelled.ConvertMedia(true, &cancelledListener);
    other.ConvertMedia(true, &otherListener);

    cancelled.CancelConvert();
    ASSERT_TRUE(cancelledEvents.WaitForEnd(5000));
    EXPECT_EQ(cancelledEvents.complete, 1);
    EXPECT_TRUE(cancelledEvents.errors.isEmpty());
    // A cancelled run still raises Complete, without an error, and reads as crashed with exit code
    // -1.
    EXPECT_TRUE(cancelled.Crashed());
    EXPECT_EQ(cancelled.ExitCode(), -1);

    ASSERT_TRUE(otherEvents.WaitForEnd());
    EXPECT_FALSE(other.Crashed());
    // The other job's transcoder ran to its own exit code, so cancel reached only one process.
    EXPECT_EQ(other.ExitCode(), 4);

    // Idle again: cancelling changes nothing and raises nothing. The job
    // then converts once more, to an end of its own: whatever the idle
    // cancel raised would have come before that end.
    cancelled.CancelConvert();
    // The idle cancel leaves the status of the last run in place.
    EXPECT_TRUE(cancelled.Crashed());
    cancelled.SourceFile(standIn.Script(QStringLiteral("again.flv"), {QStringLiteral("exit 7")}));
    cancelled.DestFile(standIn.Path(QStringLiteral("againC.avi")));
    cancelled.ConvertMedia(true, &cancelledListener);
    // Up to 20 s for the exit code 7 of the new run; by then Complete has come twice, once per
    // run.
    WAIT_UNTIL(cancelled.ExitCode() == 7, 20000);
    EXPECT_EQ(cancelledEvents.complete, 2);
    EXPECT_TRUE(cancelledEvents.errors.isEmpty());
}

// The owner of a job may delete it from a handler of its events (a
// conversion removed from the list while it reports). The job ends there,
// taking its transcoder with it, and leaves the owner's timer stopped.
TEST(AVCEnd, AJobDeletedFromItsOwnEventsEndsQuietly)
{
    enum class In { Converting, Complete, ErrorEvent };
    struct Case {
        const char* name;
        QStringList directives;
        In in;
    };
    const Case cases[] = {
        {"Converting while the transcoder runs", {Out("Duration: 00:00:10.00\ntime=1.00\n"), QStringLiteral("sleep 60000")},
         In::Converting},
        {"Converting of the tick that ends the job", {Out("Duration: 00:00:10.00\ntime=9.00\n"), QStringLiteral("exit 0")},
         In::Converting},
        {"Complete", {QStringLiteral("exit 0")}, In::Complete},
        {"ErrorEvent", {}, In::ErrorEvent},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StandIn standIn;
        QTemporaryDir empty;
        QTimer listener;
        // On the heap because the handler deletes it; the QPointer turns null once it is gone.
        auto* job = new AVC;
        const QPointer<AVC> alive(job);
        const auto remove = [job] { delete job; };
        switch (test.in) {
        case In::Converting:
            // Each handler uses the listener as its context object.
            QObject::connect(job, &AVC::Converting, &listener, remove);
            break;
        case In::Complete:
            QObject::connect(job, &AVC::Complete, &listener, remove);
            break;
        case In::ErrorEvent:
            QObject::connect(job, &AVC::ErrorEvent, &listener, remove);
            break;
        }
        // The ErrorEvent case gets a folder without avformat.dll, so the locate error raises the
        // event during ConvertMedia.
        job->setApplicationDirectory(test.in == In::ErrorEvent ? empty.path() : standIn.Directory());
        job->SourceFile(standIn.Script(QStringLiteral("clip.flv"), test.directives));
        job->DestFile(standIn.Path(QStringLiteral("clipC.avi")));
        job->ConvertMedia(true, &listener);
        // Processes events for up to 10 s until the job has been deleted.
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);
        EXPECT_FALSE(listener.isActive());

        // A fresh job afterwards runs normally and reads time=2.00 as position 2 with duration 0.
        const Outcome next = RunStandIn({Out("time=2.00\n")});
        EXPECT_EQ(next.converting, (Events{{0, 2}}));
        EXPECT_EQ(next.complete, 1);
    }
}

TEST(AVCEnd, CancelOnANewJobDoesNothing)
{
    StandIn standIn;
    AVC job;
    QTimer listener;
    JobRecorder recorder(job, listener);
    job.CancelConvert();
    // A job that never ran reports exit code -1 and not crashed, and cancelling it changes
    // neither.
    EXPECT_EQ(job.ExitCode(), -1);
    EXPECT_FALSE(job.Crashed());
    // The job then converts, to an end of its own: whatever the cancel raised
    // would have come before that end.
    job.setApplicationDirectory(standIn.Directory());
    job.SourceFile(standIn.Script(QStringLiteral("clip.flv"), {QStringLiteral("exit 7")}));
    job.DestFile(standIn.Path(QStringLiteral("clipC.avi")));
    job.ConvertMedia(true, &listener);
    // Up to 20 s for the exit code 7; one Complete and no errors show the earlier cancel raised
    // nothing.
    WAIT_UNTIL(job.ExitCode() == 7, 20000);
    EXPECT_EQ(recorder.complete, 1);
    EXPECT_TRUE(recorder.errors.isEmpty());
}

} // namespace
