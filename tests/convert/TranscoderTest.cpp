/*
 * Runs end-to-end conversions with the real ffmpeg and ffprobe programs. Inputs generates
 * synthetic sources once per test program. Convert drives an AVCCTL through one preset and waits
 * for its Status signal. ProbeFile and ExpectOutput then compare the output with that preset's row
 * of Presets. A parameterized suite covers every row, and two further tests follow a failing
 * encoder through AVC and JobRecorder, and the progress reports of a longer conversion.
 */
#include "JobRecorder.h"

#include "convert/AVC.h"
#include "convert/AVCCTL.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

// Set by the build through the STRANDLE_BIN_DIR macro; every job below gets it as its application
// directory.
const QString BinDir = QStringLiteral(STRANDLE_BIN_DIR);

// Runs a program to its end and returns its standard output; fails the test
// when it does not exit with status 0.
QByteArray Run(const QString& Program, const QStringList& Arguments)
{
    QProcess process;
    // A null standard input means a child that reads input sees its end at once instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(Program, Arguments);
    // A timeout after two minutes, a crash or a nonzero status all add a failure, yet the output
    // is still returned, so the caller carries on and reports its own mismatches.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << Program.toStdString() << " " << Arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << process.errorString().toStdString() << "\n"
                      << process.readAllStandardError().toStdString();
    }
    return process.readAllStandardOutput();
}

// Inputs made with ffmpeg's test sources, each once per test program.
class Inputs {
public:
    // The function-local static is built on first use, so the folder and the generated files are
    // shared by every test and last until the program exits.
    static Inputs& Get()
    {
        static Inputs inputs;
        return inputs;
    }

    // Two seconds of Flash video (Sorenson video, MP3 stereo sound), 320x240.
    const QString& Clip()
    {
        return Make(clip_, QStringLiteral("clip.flv"), 2, QStringLiteral("320x240"),
                    {QStringLiteral("-c:v"), QStringLiteral("flv")});
    }

    // Two seconds of MP3 stereo sound.
    const QString& Song() { return Make(song_, QStringLiteral("song.mp3"), 2, QStringLiteral("320x240"), {QStringLiteral("-vn")}); }

    // A minute of Flash video, 640x360: a conversion of a few seconds.
    const QString& Minute()
    {
        return Make(minute_, QStringLiteral("minute.flv"), 60, QStringLiteral("640x360"),
                    {QStringLiteral("-c:v"), QStringLiteral("flv")});
    }

private:
    const QString& Make(QString& Path, const QString& Name, int Seconds, const QString& Size,
                        const QStringList& VideoArguments)
    {
        // A path that is already set means the file was made before. Path is assigned before Run,
        // so a failed generation is not retried.
        if (!Path.isEmpty())
            return Path;
        const QString duration = QString::number(Seconds);
        Path = folder_.filePath(Name);
        // Example: Clip gives a "testsrc=size=320x240:rate=25:duration=2" picture at 25 fps and a
        // 440 Hz sine at 44100 Hz, encoded as two-channel MP3. Its VideoArguments then pick the
        // flv video codec, and Song's "-vn" drops the video.
        Run(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                        QStringLiteral("-i"), QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(Size, duration),
                        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + duration,
                        QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame")} +
                VideoArguments + QStringList{Path});
        return Path;
    }

    // Removed with its files when the static Inputs is destroyed at exit; the three paths below
    // are empty until first use.
    QTemporaryDir folder_;
    QString clip_;
    QString song_;
    QString minute_;
};

struct Probe {
    QString formatName;
    QString majorBrand;
    QJsonArray video;
    QJsonArray audio;
};

Probe ProbeFile(const QString& Path)
{
    // -show_entries limits the JSON to the listed stream fields, the format name and the
    // major_brand tag.
    const QByteArray json = Run(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_type,codec_name,codec_tag_string,width,height,sample_rate,channels:"
                        "format=format_name:format_tags=major_brand"),
         QStringLiteral("-of"), QStringLiteral("json"), Path});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    Probe probe;
    // A missing key reads as an empty string, so a format without a major_brand tag leaves
    // majorBrand empty.
    probe.formatName = root[QLatin1String("format")][QLatin1String("format_name")].toString();
    probe.majorBrand = root[QLatin1String("format")][QLatin1String("tags")][QLatin1String("major_brand")].toString();
    // Streams that are neither video nor audio are ignored.
    for (const QJsonValue stream : root[QLatin1String("streams")].toArray()) {
        if (stream[QLatin1String("codec_type")] == QLatin1String("video"))
            probe.video.append(stream);
        else if (stream[QLatin1String("codec_type")] == QLatin1String("audio"))
            probe.audio.append(stream);
    }
    return probe;
}

// What ffprobe must find in a preset's output. No video codec: an audio preset.
struct Expected {
    const char* preset;
    const char* formatName;
    const char* brandPrefix;
    const char* videoCodec;
    const char* videoTag;
    int width;
    int height;
    const char* audioCodec;
    int sampleRate;
    int channels;
};

// ffprobe names the whole MP4 and QuickTime family this one way, so those rows tell the variants
// apart by brandPrefix.
constexpr const char* Mp4Family = "mov,mp4,m4a,3gp,3g2,mj2";

// The first column is passed verbatim to ConvertFLV as the preset name, and PresetTestName builds
// each test's name from it.
const Expected Presets[] = {
    {"AVI - DivX Video (*.avi)", "avi", "", "mpeg4", "divx", 320, 240, "mp3", 44100, 2},
    {"AVI - XviD Video (*.avi)", "avi", "", "mpeg4", "xvid", 320, 240, "mp3", 44100, 2},
    {"MPEG - MPEG-1 Video (*.mpg)", "mpeg", "", "mpeg1video", "", 320, 240, "mp2", 44100, 2},
    {"MPEG - MPEG-2 Video (*.mpg)", "mpeg", "", "mpeg2video", "", 320, 240, "mp2", 44100, 2},
    {"WMV - Windows Media Video (*.wmv)", "asf", "", "wmv2", "WMV2", 320, 240, "wmav2", 44100, 2},
    {"MOV - QuickTime (*.mov)", Mp4Family, "qt", "h264", "", 320, 240, "aac", 44100, 2},
    {"FLV - Flash Video (*.flv)", "flv", "", "flv1", "", 320, 240, "mp3", 44100, 2},
    {"SWF - Shockwave Flash (*.swf)", "swf", "", "flv1", "", 320, 240, "mp3", 44100, 2},
    {"Mobile Phone 3GP Video (*.3gp)", Mp4Family, "3gp", "h263", "", 176, 144, "aac", 8000, 1},
    {"Mobile Phone 3G2 Video (*.3g2)", Mp4Family, "3g2", "mpeg4", "", 176, 144, "aac", 8000, 1},
    {"iPhone MPEG-4 video (*.mp4)", Mp4Family, "isom", "mpeg4", "", 480, 320, "aac", 44100, 2},
    {"iPod MPEG-4 Video (*.mp4)", Mp4Family, "isom", "mpeg4", "", 320, 240, "aac", 44100, 2},
    {"iPod MPEG-4 AVC Video (*.mp4)", Mp4Family, "isom", "h264", "", 320, 240, "aac", 44100, 2},
    {"iPod 5.5G MPEG-4 AVC Video (*.mp4)", Mp4Family, "isom", "h264", "", 640, 480, "aac", 48000, 2},
    {"PSP MPEG-4 Video (*.mp4)", Mp4Family, "isom", "mpeg4", "", 368, 208, "aac", 48000, 2},
    {"PSP MPEG-4 AVC Video (*.mp4)", Mp4Family, "isom", "h264", "", 368, 208, "aac", 48000, 2},
    {"Zune MPEG-4 Video (*.mp4)", Mp4Family, "isom", "mpeg4", "", 320, 240, "aac", 44100, 2},
    {"Zune MPEG-4 AVC Video(*.mp4)", Mp4Family, "isom", "h264", "", 320, 240, "aac", 44100, 2},
    {"Zune WMV Windows Media Video (*.wmv)", "asf", "", "wmv2", "WMV2", 320, 240, "wmav2", 48000, 2},
    {"MP3 - MPEG Layer-3 Audio (*.mp3)", "mp3", "", nullptr, "", 0, 0, "mp3", 44100, 2},
    {"WAV - Waveform Audio (*.wav)", "wav", "", nullptr, "", 0, 0, "pcm_s16le", 44100, 2},
    {"AAC - Advanced Audio Coding (*.aac)", "aac", "", nullptr, "", 0, 0, "aac", 48000, 2},
    {"AC3 - Dolby Digital AC-3 (*.ac3)", "ac3", "", nullptr, "", 0, 0, "ac3", 48000, 2},
};

// Converts Source with the preset through the adapter beside the programs;
// returns the output's path.
QString Convert(const char* Preset, const QString& Source, const QString& OutputDirectory)
{
    AVCCTL control;
    control.setApplicationDirectory(BinDir);
    QStringList status;
    // Every Status text is collected; the first one ends the wait below, and exactly one "Done" is
    // expected.
    QObject::connect(&control, &AVCCTL::Status, [&](const QString& text) { status += text; });
    control.ConvertFLV(QString::fromLatin1(Preset), Source, OutputDirectory + QLatin1Char('/'));
    // qWaitFor keeps processing events for up to five minutes, so the conversion's signals are
    // delivered while it waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !status.isEmpty(); }, 300000)) << "no end of the conversion";
    EXPECT_EQ(status, QStringList{QStringLiteral("Done")});
    EXPECT_EQ(control.ExitCode(), 0);
    EXPECT_FALSE(control.Crashed());
    // The path is returned even after a failed check, so ExpectOutput still reports what was
    // produced.
    return control.TargetFile();
}

// An ASSERT in this void helper only returns from the helper, so a wrong stream count skips the
// remaining checks and the test goes on.
void ExpectOutput(const Expected& e, const QString& Path)
{
    const Probe probe = ProbeFile(Path);
    EXPECT_EQ(probe.formatName, QLatin1String(e.formatName));
    if (*e.brandPrefix != '\0') {
        EXPECT_TRUE(probe.majorBrand.startsWith(QLatin1String(e.brandPrefix))) << probe.majorBrand.toStdString();
    }
    if (e.videoCodec == nullptr) {
        EXPECT_TRUE(probe.video.isEmpty());
    } else {
        ASSERT_EQ(probe.video.size(), 1);
        const QJsonValue video = probe.video[0];
        EXPECT_EQ(video[QLatin1String("codec_name")].toString(), QLatin1String(e.videoCodec));
        if (*e.videoTag != '\0') {
            EXPECT_EQ(video[QLatin1String("codec_tag_string")].toString(), QLatin1String(e.videoTag));
        }
        EXPECT_EQ(video[QLatin1String("width")].toInt(), e.width);
        EXPECT_EQ(video[QLatin1String("height")].toInt(), e.height);
    }
    ASSERT_EQ(probe.audio.size(), 1);
    const QJsonValue audio = probe.audio[0];
    EXPECT_EQ(audio[QLatin1String("codec_name")].toString(), QLatin1String(e.audioCodec));
    // The code reads sample_rate as text and channels as an int, so the expected rate is turned
    // into text, such as "44100", for the comparison.
    EXPECT_EQ(audio[QLatin1String("sample_rate")].toString(), QString::number(e.sampleRate));
    EXPECT_EQ(audio[QLatin1String("channels")].toInt(), e.channels);
}

// Used by gtest when printing a parameter, so a failure shows the preset's name instead of the
// struct's bytes.
void PrintTo(const Expected& e, std::ostream* out)
{
    *out << e.preset;
}

class PresetTest : public testing::TestWithParam<Expected> {};

// Every preset converts the video clip, and audio-only presets also convert an MP3 source. Both
// outputs go to one folder.
TEST_P(PresetTest, ConvertsTheGeneratedInputs)
{
    const Expected& e = GetParam();
    QTemporaryDir output;
    {
        SCOPED_TRACE("video input");
        ExpectOutput(e, Convert(e.preset, Inputs::Get().Clip(), output.path()));
    }
    if (e.videoCodec == nullptr) {
        SCOPED_TRACE("MP3 input");
        ExpectOutput(e, Convert(e.preset, Inputs::Get().Song(), output.path()));
    }
}

// Keeps only the letters and digits before the first '(': "AVI - DivX Video (*.avi)" becomes
// "AVIDivXVideo".
std::string PresetTestName(const testing::TestParamInfo<Expected>& info)
{
    std::string name;
    for (const char* c = info.param.preset; *c != '\0' && *c != '('; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(AllPresets, PresetTest, testing::ValuesIn(Presets), PresetTestName);

// Asks the job for an audio encoder the transcoder lacks. The job must still signal Complete
// exactly once with no ErrorEvent, and end uncrashed with an exit code other than 0 and -1.
TEST(Transcoder, AnEncoderTheTranscoderLacksEndsWithCompleteAndAFailingStatus)
{
    QTemporaryDir output;
    AVC job;
    QTimer listener;
    JobRecorder recorder(job, listener);
    job.setApplicationDirectory(BinDir);
    job.AudioCodec(QStringLiteral("libvo_aacenc"));
    job.SourceFile(Inputs::Get().Clip());
    job.DestFile(output.filePath(QStringLiteral("clipC.mp4")));
    job.ConvertMedia(true, &listener);
    // WaitForEnd returns on either Complete or ErrorEvent, so the checks below tell which one
    // happened.
    ASSERT_TRUE(recorder.WaitForEnd(60000));
    EXPECT_EQ(recorder.complete, 1);
    EXPECT_TRUE(recorder.errors.isEmpty());
    EXPECT_FALSE(job.Crashed());
    EXPECT_NE(job.ExitCode(), 0);
    EXPECT_NE(job.ExitCode(), -1);
}

TEST(Transcoder, ProgressArrivesWhileAMinuteOfVideoIsConverted)
{
    const QString source = Inputs::Get().Minute();
    QTemporaryDir output;
    AVCCTL control;
    control.setApplicationDirectory(BinDir);
    std::vector<std::pair<int, int>> progress;
    QStringList status;
    // Reports are kept only until the first Status arrives, so any report after the end is left
    // out of the checks.
    QObject::connect(&control, &AVCCTL::Progress, [&](int gross, int current) {
        if (status.isEmpty())
            progress.emplace_back(gross, current);
    });
    QObject::connect(&control, &AVCCTL::Status, [&](const QString& text) { status += text; });
    control.ConvertFLV(QStringLiteral("AVI - DivX Video (*.avi)"), source, output.path() + QLatin1Char('/'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status.isEmpty(); }, 300000));
    EXPECT_EQ(status, QStringList{QStringLiteral("Done")});
    EXPECT_EQ(control.ExitCode(), 0);

    // The first report must be (0, 1). Every later one must have a total of 60 for the minute-long
    // source, with current values that never go down.
    ASSERT_GE(progress.size(), 3u) << "the start and at least two reports during the conversion";
    EXPECT_EQ(progress.front(), std::make_pair(0, 1));
    int last = 0;
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].first, 60);
        EXPECT_GE(progress[i].second, last);
        last = progress[i].second;
    }
    // A first real report below 60 shows progress arrived during the conversion and not only at
    // its end.
    EXPECT_LT(progress[1].second, 60) << "the first report comes before the end";
}

} // namespace
