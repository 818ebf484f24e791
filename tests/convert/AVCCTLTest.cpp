/*
 * Exercises the converter control AVCCTL from outside: its list of presets, the transcoder
 * arguments each preset gives, the names of target files, and the signals it raises when busy,
 * refused, unable to start, stopped, or deleted from its own handler. Each conversion runs against
 * StandIn, whose folder serves as the control's application directory; StandIn::Script makes a
 * source file from directives, and StandIn::RecordedArguments gives back the arguments the
 * transcoder got for a target file. ControlRecorder gathers the Progress, Status and NotSupported
 * signals, and most tests wait on its status list. To show that something did not happen, a second
 * control converting the same file to its end marks the point by which it would have.
 */
#include "StandIn.h"

#include "convert/AVCCTL.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::pair<int, int>>;
using Message = std::pair<QString, QString>;

// Forty-six dashes, asserted in the list test so that any change to the literal shows at once.
const QString Separator = QStringLiteral("----------------------------------------------");

// Stands in for the host's list, so what InitialParam puts in it can be compared with a
// QStringList.
class RecordingList : public ListControl {
public:
    void Clear() override { items.clear(); }
    void AddItem(const QString& Item) override { items += Item; }
    QStringList items;
};

// Records what a converter control raises.
class ControlRecorder {
public:
    // The connections use context_ as their receiver, so they end when the recorder goes, even if
    // the control outlives it.
    explicit ControlRecorder(AVCCTL& Control)
    {
        QObject::connect(&Control, &AVCCTL::Progress, &context_,
                         [this](int GrossTime, int CurrentTime) { progress.emplace_back(GrossTime, CurrentTime); });
        QObject::connect(&Control, &AVCCTL::Status, &context_, [this](const QString& text) { status += text; });
        QObject::connect(&Control, &AVCCTL::NotSupported, &context_,
                         [this](const QString& title, const QString& text) { notSupported.emplace_back(title, text); });
    }

    // Runs the event loop until any Status arrives; false if none came within the timeout.
    bool WaitForStatus(int TimeoutMs = 20000)
    {
        return QTest::qWaitFor([this] { return !status.isEmpty(); }, TimeoutMs);
    }

    // Called between requests on one control, so the next wait sees only the new request's events.
    void Clear()
    {
        progress.clear();
        status.clear();
        notSupported.clear();
    }

    // Pairs of (GrossTime, CurrentTime) in the order they were raised.
    Events progress;
    QStringList status;
    std::vector<Message> notSupported;

private:
    QObject context_;
};

// Empty for a file that cannot be opened; tests compare a source's bytes before and after to show
// a conversion leaves it unchanged.
QByteArray ReadAll(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AVCCTLList, TheTwentyFiveEntriesInOrder)
{
    const QStringList expected = {
        QStringLiteral("AVI - DivX Video (*.avi)"),
        QStringLiteral("AVI - XviD Video (*.avi)"),
        QStringLiteral("MPEG - MPEG-1 Video (*.mpg)"),
        QStringLiteral("MPEG - MPEG-2 Video (*.mpg)"),
        QStringLiteral("WMV - Windows Media Video (*.wmv)"),
        QStringLiteral("MOV - QuickTime (*.mov)"),
        QStringLiteral("FLV - Flash Video (*.flv)"),
        QStringLiteral("SWF - Shockwave Flash (*.swf)"),
        Separator,
        QStringLiteral("Mobile Phone 3GP Video (*.3gp)"),
        QStringLiteral("Mobile Phone 3G2 Video (*.3g2)"),
        QStringLiteral("iPhone MPEG-4 video (*.mp4)"),
        QStringLiteral("iPod MPEG-4 Video (*.mp4)"),
        QStringLiteral("iPod MPEG-4 AVC Video (*.mp4)"),
        QStringLiteral("iPod 5.5G MPEG-4 AVC Video (*.mp4)"),
        QStringLiteral("PSP MPEG-4 Video (*.mp4)"),
        QStringLiteral("PSP MPEG-4 AVC Video (*.mp4)"),
        QStringLiteral("Zune MPEG-4 Video (*.mp4)"),
        QStringLiteral("Zune MPEG-4 AVC Video(*.mp4)"),
        QStringLiteral("Zune WMV Windows Media Video (*.wmv)"),
        Separator,
        QStringLiteral("MP3 - MPEG Layer-3 Audio (*.mp3)"),
        QStringLiteral("WAV - Waveform Audio (*.wav)"),
        QStringLiteral("AAC - Advanced Audio Coding (*.aac)"),
        QStringLiteral("AC3 - Dolby Digital AC-3 (*.ac3)"),
    };
    ASSERT_EQ(Separator.size(), 46);
    AVCCTL control;
    EXPECT_EQ(control.FormatList(), expected);

    RecordingList list;
    // Pre-filled so the check below shows InitialParam clears before adding.
    list.items = {QStringLiteral("left over")};
    control.InitialParam(list, false);
    EXPECT_EQ(list.items, expected);
    // With true only the entries from index 21 on remain: 0–7 are video, 8 a separator, 9–19
    // devices, 20 a separator, so 21–24 are the four audio formats.
    control.InitialParam(list, true);
    EXPECT_EQ(list.items, expected.mid(21));
}

// The worked example: a DivX conversion reports the transcoder's duration and
// position, names its output after the source and ends with "Done".
TEST(AVCCTLConvert, DivXConversionFromStartToDone)
{
    StandIn standIn;
    AVCCTL control;
    control.setApplicationDirectory(standIn.Directory());
    ControlRecorder events(control);
    // The script prints a duration of 00:03:25 and a position of 41.20 seconds.
    const QString source = standIn.Script(QStringLiteral("clip.flv"), {QStringLiteral("out Duration: 00:03:25\\ntime=41.20\\n")});
    const QByteArray sourceBytes = ReadAll(source);
    control.ConvertFLV(QStringLiteral("AVI - DivX Video (*.avi)"), source, standIn.Directory() + QStringLiteral("/"));
    // The target is the source's base name, then "C", then the preset's extension: clip.flv gives
    // clipC.avi.
    EXPECT_EQ(control.TargetFileName(), QStringLiteral("clipC.avi"));
    EXPECT_EQ(control.TargetFile(), standIn.Path(QStringLiteral("clipC.avi")));
    ASSERT_TRUE(events.WaitForStatus());
    // The opening {0,1} comes with the request; then 3·60+25 = 205 seconds in all, and 41.20 is
    // cut to 41.
    EXPECT_EQ(events.progress, (Events{{0, 1}, {205, 41}}));
    EXPECT_EQ(events.status, QStringList{QStringLiteral("Done")});
    EXPECT_EQ(control.ExitCode(), 0);
    // Input first, then the preset's options, then the target as the last argument.
    EXPECT_EQ(StandIn::RecordedArguments(control.TargetFile()),
              QStringLiteral("-i|%1|-y|-b|512k|-r|29.97|-vcodec|mpeg4|-vtag|divx|-acodec|libmp3lame|-ab|128k|-ar|44100|-ac|2|%2")
                  .arg(source, control.TargetFile())
                  .split(QLatin1Char('|')));
    EXPECT_EQ(ReadAll(source), sourceBytes);
}

// The presets whose options differ most from the DivX one.
TEST(AVCCTLConvert, PresetsGiveTheirOptions)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Zune MPEG-4 AVC Video(*.mp4)",
         "-y -b 512k -r 25 -s 320x240 -vcodec libx264 -g 250 -qscale 25 -maxrate 1500k -acodec libfaac -ab 128k -ar 44100 -ac 2"},
        {"MOV - QuickTime (*.mov)", "-y -b 512k -r 25 -acodec libfaac -ab 128k -ar 44100 -ac 2"},
        {"Mobile Phone 3GP Video (*.3gp)",
         "-y -b 256k -r 15 -s 176x144 -vcodec h263 -acodec libamr_nb -ab 12200 -ar 8000 -ac 1"},
        {"iPhone MPEG-4 video (*.mp4)",
         "-y -b 512k -r 25 -s 480x320 -vcodec mpeg4 -aspect 4:3 -acodec libfaac -ab 80k -ar 44100 -ac 2"},
        {"WAV - Waveform Audio (*.wav)", "-y -f wav -acodec pcm_s16le -ar 44100 -ac 2"},
    };
    StandIn standIn;
    AVCCTL control;
    control.setApplicationDirectory(standIn.Directory());
    ControlRecorder events(control);
    const QString source = standIn.Script(QStringLiteral("clip.flv"), {});
    for (const auto& [format, options] : cases) {
        SCOPED_TRACE(format);
        // Cleared so the wait below is for this case's Done; one control serves every case in
        // turn.
        events.Clear();
        control.ConvertFLV(QString::fromLatin1(format), source, standIn.Directory() + QStringLiteral("/"));
        ASSERT_TRUE(events.WaitForStatus());
        const QStringList expected = QStringList{QStringLiteral("-i"), source} +
                                     QString::fromLatin1(options).split(QLatin1Char(' ')) +
                                     QStringList{control.TargetFile()};
        EXPECT_EQ(StandIn::RecordedArguments(control.TargetFile()), expected);
    }
}

TEST(AVCCTLConvert, TargetFileNames)
{
    struct Case {
        const char* format;
        const char* source;
        const char* outputDirectory;
        const char* targetFileName;
        const char* targetFile;
    };
    // The base name ends at the first dot (my.video.flv gives my), and a source with no dot gives
    // an empty one (clip gives C.flv); the output directory is joined as given, with no slash
    // added, so "out" gives outclipC.avi.
    const Case cases[] = {
        {"MP3 - MPEG Layer-3 Audio (*.mp3)", "a/my.video.flv", "", "myC.mp3", "myC.mp3"},
        {"FLV - Flash Video (*.flv)", "a/clip", "out/", "C.flv", "out/C.flv"},
        {"AVI - DivX Video (*.avi)", "clip.flv", "out", "clipC.avi", "outclipC.avi"},
        {"FLV - Flash Video (*.flv)", "clip.flv", "", "clipC.flv", "clipC.flv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        StandIn standIn;
        // The sources and targets of the cases sit in these subfolders.
        ASSERT_TRUE(QDir(standIn.Directory()).mkpath(QStringLiteral("a")));
        ASSERT_TRUE(QDir(standIn.Directory()).mkpath(QStringLiteral("out")));
        AVCCTL control;
        control.setApplicationDirectory(standIn.Directory());
        ControlRecorder events(control);
        const QString source = standIn.Script(QString::fromLatin1(c.source), {});
        const QByteArray sourceBytes = ReadAll(source);
        control.ConvertFLV(QString::fromLatin1(c.format), source,
                           standIn.Directory() + QLatin1Char('/') + QString::fromLatin1(c.outputDirectory));
        EXPECT_EQ(control.TargetFileName(), QString::fromLatin1(c.targetFileName));
        EXPECT_EQ(control.TargetFile(), standIn.Path(QString::fromLatin1(c.targetFile)));
        ASSERT_TRUE(events.WaitForStatus());
        EXPECT_EQ(StandIn::RecordedArguments(control.TargetFile()).last(), control.TargetFile());
        EXPECT_EQ(ReadAll(source), sourceBytes);
    }
}

TEST(AVCCTLConvert, ARequestWhileBusyIsIgnoredAndStopEndsWithDone)
{
    StandIn standIn;
    AVCCTL control;
    control.setApplicationDirectory(standIn.Directory());
    ControlRecorder events(control);
    const QString outputDirectory = standIn.Directory() + QStringLiteral("/");
    control.ConvertFLV(QStringLiteral("FLV - Flash Video (*.flv)"),
                       standIn.Script(QStringLiteral("long.flv"), {QStringLiteral("sleep 60000")}), outputDirectory);
    // The request raises {0,1} at once, and the sleeping script keeps the control busy.
    ASSERT_EQ(events.progress, (Events{{0, 1}}));

    const QString other = standIn.Script(QStringLiteral("other.flv"), {});
    // Made while the control is busy, so it is ignored.
    control.ConvertFLV(QStringLiteral("MP3 - MPEG Layer-3 Audio (*.mp3)"), other, outputDirectory);
    // A second control converts the same file, to its end: the ignored
    // request, made first, would have reported by then.
    AVCCTL sentinel;
    sentinel.setApplicationDirectory(standIn.Directory());
    ControlRecorder sentinelEvents(sentinel);
    sentinel.ConvertFLV(QStringLiteral("MP3 - MPEG Layer-3 Audio (*.mp3)"), other, outputDirectory);
    ASSERT_TRUE(sentinelEvents.WaitForStatus(5000));
    // Nothing came of the ignored request, and the target is still the first request's.
    EXPECT_EQ(events.progress, (Events{{0, 1}}));
    EXPECT_TRUE(events.status.isEmpty());
    EXPECT_EQ(control.TargetFileName(), QStringLiteral("longC.flv"));
    EXPECT_EQ(control.TargetFile(), outputDirectory + QStringLiteral("longC.flv"));

    // Stopping ends the transcoder and still raises Done; Crashed and an exit code of -1 tell it
    // from a finished job.
    control.ConvertFLVStop();
    ASSERT_TRUE(events.WaitForStatus(5000));
    EXPECT_EQ(events.status, QStringList{QStringLiteral("Done")});
    EXPECT_TRUE(control.Crashed());
    EXPECT_EQ(control.ExitCode(), -1);
}

TEST(AVCCTLConvert, NamesThatAreNoPresetAreRefused)
{
    StandIn standIn;
    AVCCTL control;
    control.setApplicationDirectory(standIn.Directory());
    ControlRecorder events(control);
    const QString source = standIn.Script(QStringLiteral("clip.flv"), {});
    const QString outputDirectory = standIn.Directory() + QStringLiteral("/");
    control.ConvertFLV(QStringLiteral("FLV - Flash Video (*.flv)"), source, outputDirectory);
    ASSERT_TRUE(events.WaitForStatus());

    // Names that differ from a preset by letter case, by a space or by a trailing space, and the
    // separator and the empty string.
    for (const QString& name : {Separator, QString(), QStringLiteral("Zune MPEG-4 AVC Video (*.mp4)"),
                                QStringLiteral("iPhone MPEG-4 Video (*.mp4)"), QStringLiteral("AVI - DivX Video (*.avi) ")}) {
        SCOPED_TRACE(name.toStdString());
        events.Clear();
        // Checked without waiting: the refusal is raised within ConvertFLV itself.
        control.ConvertFLV(name, source, outputDirectory);
        // Even a refused request raises the opening {0,1} first.
        EXPECT_EQ(events.progress, (Events{{0, 1}}));
        EXPECT_EQ(events.notSupported,
                  (std::vector<Message>{{QStringLiteral("Not Supported"),
                                         QStringLiteral("Error: ") + name + QStringLiteral(" is not defined.")}}));
        // A refusal leaves the previous target name in place.
        EXPECT_EQ(control.TargetFileName(), QStringLiteral("clipC.flv"));
        EXPECT_TRUE(events.status.isEmpty());
    }

    // The control is free again, and converts to an end of its own. No event
    // ran since the refusals: whatever they raised comes before that end.
    events.progress.clear();
    events.notSupported.clear();
    control.ConvertFLV(QStringLiteral("WAV - Waveform Audio (*.wav)"), source, outputDirectory);
    const QString converted = outputDirectory + QStringLiteral("clipC.wav");
    // Waits for both the written file and the status, in case the status is raised before the file
    // exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(converted) && !events.status.isEmpty(); }, 20000));
    EXPECT_EQ(events.status, QStringList{QStringLiteral("Done")});
    EXPECT_EQ(control.TargetFileName(), QStringLiteral("clipC.wav"));
}

TEST(AVCCTLConvert, AJobThatDoesNotStartReportsItsMessageAsStatus)
{
    QTemporaryDir empty;
    StandIn standIn;
    struct Case {
        QString directory;
        QString source;
        const char* status;
    };
    // An empty source, and a folder with no transcoder in it.
    const Case cases[] = {
        {standIn.Directory(), QString(), "No source filename defined"},
        {empty.path(), standIn.Script(QStringLiteral("clip.flv"), {}), "Unable to locate avformat.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        AVCCTL control;
        control.setApplicationDirectory(c.directory);
        ControlRecorder events(control);
        control.ConvertFLV(QStringLiteral("AVI - DivX Video (*.avi)"), c.source, empty.path() + QStringLiteral("/"));
        // No wait is needed: a job that cannot start reports its message as Status within
        // ConvertFLV.
        EXPECT_EQ(events.progress, (Events{{0, 1}}));
        EXPECT_EQ(events.status, QStringList{QString::fromLatin1(c.status)});

        events.Clear();
        control.ConvertFLV(QStringLiteral("AVI - DivX Video (*.avi)"), c.source, empty.path() + QStringLiteral("/"));
        EXPECT_EQ(events.status, QStringList{QString::fromLatin1(c.status)}) << "the control is free again";
    }
}

// Status is raised while the control is still busy, with the exit status
// already readable.
TEST(AVCCTLConvert, StatusHandlersSeeTheExitStatusAndCannotStartAnotherRequest)
{
    StandIn standIn;
    AVCCTL control;
    control.setApplicationDirectory(standIn.Directory());
    ControlRecorder events(control);
    const QString outputDirectory = standIn.Directory() + QStringLiteral("/");
    // The script prints a line with no duration or time and exits with 5.
    const QString source = standIn.Script(QStringLiteral("bad.flv"), {QStringLiteral("out Unknown encoder\\n"), QStringLiteral("exit 5")});
    int exitCodeInHandler = -2;
    // The handler reads the exit code and asks for another conversion while the control still
    // counts as busy.
    QObject::connect(&control, &AVCCTL::Status, &control, [&] {
        exitCodeInHandler = control.ExitCode();
        control.ConvertFLV(QStringLiteral("MP3 - MPEG Layer-3 Audio (*.mp3)"), source, outputDirectory);
    });
    control.ConvertFLV(QStringLiteral("AVI - DivX Video (*.avi)"), source, outputDirectory);
    ASSERT_TRUE(events.WaitForStatus());
    // A second control converts the same file, to its end: a conversion the
    // handler's request had started, first, would have reported by then.
    AVCCTL sentinel;
    sentinel.setApplicationDirectory(standIn.Directory());
    ControlRecorder sentinelEvents(sentinel);
    sentinel.ConvertFLV(QStringLiteral("MP3 - MPEG Layer-3 Audio (*.mp3)"), source, outputDirectory);
    ASSERT_TRUE(sentinelEvents.WaitForStatus());
    // The handler saw 5; no crash, one Done, and only the opening progress, since the script's
    // line held no duration or time.
    EXPECT_EQ(exitCodeInHandler, 5);
    EXPECT_FALSE(control.Crashed());
    EXPECT_EQ(events.progress, (Events{{0, 1}}));
    EXPECT_EQ(events.status, QStringList{QStringLiteral("Done")});
    EXPECT_EQ(control.TargetFileName(), QStringLiteral("badC.avi"));
}

// A host may delete the control from a handler of its events (a conversion
// removed from the list while it reports). The control ends there, taking
// its job and transcoder with it; the event loop goes on.
TEST(AVCCTLConvert, AControlDeletedFromItsOwnEventsEndsQuietly)
{
    // Where the control is deleted: in the opening Progress, in a Progress from the transcoder's
    // output, in NotSupported, or in Status.
    enum class In { FirstProgress, TranscoderProgress, NotSupported, Status };
    struct Case {
        const char* name;
        const char* format;
        QStringList directives;
        bool transcoderPresent;
        In in;
    };
    const QString divx = QStringLiteral("AVI - DivX Video (*.avi)");
    const Case cases[] = {
        {"the Progress a request starts with", "AVI - DivX Video (*.avi)", {}, true, In::FirstProgress},
        {"a Progress from the transcoder's report", "AVI - DivX Video (*.avi)",
         {QStringLiteral("out Duration: 00:03:25\\ntime=41.20\\n"), QStringLiteral("sleep 60000")}, true,
         In::TranscoderProgress},
        {"NotSupported", "AVI - Unknown Video (*.avi)", {}, true, In::NotSupported},
        {"the Status Done", "AVI - DivX Video (*.avi)", {}, true, In::Status},
        {"the Status of a job that cannot start", "AVI - DivX Video (*.avi)", {}, false, In::Status},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StandIn standIn;
        QTemporaryDir empty;
        QObject context;
        auto* control = new AVCCTL;
        // Turns null once the control is deleted, whichever handler does it.
        const QPointer<AVCCTL> alive(control);
        // With no transcoder in the folder, the request becomes a job that cannot start and
        // reports that as Status.
        control->setApplicationDirectory(test.transcoderPresent ? standIn.Directory() : empty.path());
        switch (test.in) {
        case In::FirstProgress:
        case In::TranscoderProgress:
            // The opening Progress has CurrentTime 1, so FirstProgress deletes there (true ==
            // true); the script's time=41.20 gives 41, so TranscoderProgress deletes there (false
            // == false).
            QObject::connect(control, &AVCCTL::Progress, &context, [control, in = test.in](int, int CurrentTime) {
                if ((in == In::FirstProgress) == (CurrentTime == 1))
                    delete control;
            });
            break;
        case In::NotSupported:
            QObject::connect(control, &AVCCTL::NotSupported, &context, [control] { delete control; });
            break;
        case In::Status:
            QObject::connect(control, &AVCCTL::Status, &context, [control] { delete control; });
            break;
        }
        control->ConvertFLV(QString::fromLatin1(test.format), standIn.Script(QStringLiteral("clip.flv"), test.directives),
                            standIn.Directory() + QStringLiteral("/"));
        // The control must be gone within ten seconds, while the event loop keeps running.
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);

        AVCCTL other;
        other.setApplicationDirectory(standIn.Directory());
        ControlRecorder events(other);
        other.ConvertFLV(divx, standIn.Script(QStringLiteral("other.flv"), {}), standIn.Directory() + QStringLiteral("/"));
        ASSERT_TRUE(events.WaitForStatus());
        EXPECT_EQ(events.status, QStringList{QStringLiteral("Done")});
    }
}

} // namespace
