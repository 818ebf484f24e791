#include "convert/AVC.h"

#include "convert/TranscoderOutput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace {

constexpr int PollInterval = 300;

void AppendOption(QString& Options, QLatin1StringView Word, const QString& Value)
{
    if (!Value.isEmpty())
        Options += Word + QLatin1Char(' ') + Value + QLatin1Char(' ');
}

void AppendFlag(QString& Options, QLatin1StringView Word, bool On)
{
    if (On)
        Options += Word + QLatin1Char(' ');
}

// The transcoder would read a file name that starts with "-" as an option;
// such a name is relative, and "./" in front of it names the same file.
QString AsOperand(const QString& Path)
{
    return Path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + Path : Path;
}

QString Quoted(const QString& Text)
{
    return QLatin1Char('"') + Text + QLatin1Char('"');
}

} // namespace

const QString AVC::TranscoderName = QStringLiteral("avformat.dll");

AVC::AVC(QObject* parent)
    : QObject(parent)
{
}

// The program ends the transcoders it started: a job that goes away takes its
// transcoder with it.
AVC::~AVC()
{
    QObject::disconnect(tick_);
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished();
    }
}

void AVC::setApplicationDirectory(const QString& Directory)
{
    applicationDirectory_ = Directory;
}

void AVC::VideoBitrate(const QString& StrValue) { fields_.VideoBitrate = StrValue; }
void AVC::VideoFrameRate(const QString& StrValue) { fields_.VideoFrameRate = StrValue; }
void AVC::VideoSize(const QString& StrValue) { fields_.VideoSize = StrValue; }
void AVC::VideoCodec(const QString& StrValue) { fields_.VideoCodec = StrValue; }
void AVC::VideoFourCCTag(const QString& StrValue) { fields_.VideoFourCCTag = StrValue; }
void AVC::VideoAspectRatio(const QString& StrValue) { fields_.VideoAspectRatio = StrValue; }
void AVC::VideoBitrateTolerance(const QString& StrValue) { fields_.VideoBitrateTolerance = StrValue; }
void AVC::ForceFormat(const QString& StrValue) { fields_.ForceFormat = StrValue; }
void AVC::TargetFormat(const QString& StrValue) { fields_.TargetFormat = StrValue; }
void AVC::RateControlBuffer(const QString& StrValue) { fields_.RateControlBuffer = StrValue; }
void AVC::GroupOfPictureSize(const QString& StrValue) { fields_.GroupOfPictureSize = StrValue; }
void AVC::VideoQuantiserScale(const QString& StrValue) { fields_.VideoQuantiserScale = StrValue; }
void AVC::MaxVideoBitrate(const QString& StrValue) { fields_.MaxVideoBitrate = StrValue; }
void AVC::DeInterlace(bool StrValue) { fields_.DeInterlace = StrValue; }
void AVC::SameQuality(bool StrValue) { fields_.SameQuality = StrValue; }
void AVC::AudioCodec(const QString& StrValue) { fields_.AudioCodec = StrValue; }
void AVC::AudioFourCCTag(const QString& StrValue) { fields_.AudioFourCCTag = StrValue; }
void AVC::AudioBitrate(const QString& StrValue) { fields_.AudioBitrate = StrValue; }
void AVC::AudioSamples(const QString& StrValue) { fields_.AudioSamples = StrValue; }
void AVC::AudioChannels(const QString& StrValue) { fields_.AudioChannels = StrValue; }
void AVC::SourceFile(const QString& StrValue) { fields_.SourceFile = StrValue; }
void AVC::DestFile(const QString& StrValue) { fields_.DestFile = StrValue; }

void AVC::ConvertMedia(bool OverWrite, QTimer* Listener)
{
    if (process_)
        return;
    commandLine_.clear();
    arguments_.clear();
    exitCode_ = -1;
    crashed_ = false;
    const QString transcoder = TranscoderPath(applicationDirectory_);
    if (fields_.SourceFile.isEmpty()) {
        Fail(QStringLiteral("No source filename defined"));
        return;
    }
    if (fields_.DestFile.isEmpty()) {
        Fail(QStringLiteral("No destination filename defined"));
        return;
    }
    BuildCommandLine(transcoder, OptionsText(OverWrite));
    if (!QFileInfo(transcoder).isFile()) {
        Fail(QStringLiteral("Unable to locate ") + TranscoderName);
        return;
    }
    StartTranscoder(transcoder, Listener);
}

void AVC::CancelConvert()
{
    if (process_ && process_->state() != QProcess::NotRunning)
        process_->kill();
}

QString AVC::TranscoderPath(const QString& applicationDirectory)
{
    QString directory =
        applicationDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : applicationDirectory;
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory + TranscoderName;
}

// Every option is followed by one space, the last one included.
QString AVC::OptionsText(bool OverWrite) const
{
    const Fields& f = fields_;
    QString options;
    AppendFlag(options, QLatin1StringView("-y"), OverWrite);
    AppendOption(options, QLatin1StringView("-b"), f.VideoBitrate);
    AppendOption(options, QLatin1StringView("-r"), f.VideoFrameRate);
    AppendOption(options, QLatin1StringView("-s"), f.VideoSize);
    AppendOption(options, QLatin1StringView("-vcodec"), f.VideoCodec);
    AppendOption(options, QLatin1StringView("-vtag"), f.VideoFourCCTag);
    AppendOption(options, QLatin1StringView("-aspect"), f.VideoAspectRatio);
    AppendOption(options, QLatin1StringView("-bt"), f.VideoBitrateTolerance);
    AppendOption(options, QLatin1StringView("-f"), f.ForceFormat);
    AppendOption(options, QLatin1StringView("-target"), f.TargetFormat);
    AppendOption(options, QLatin1StringView("-bufsize"), f.RateControlBuffer);
    AppendOption(options, QLatin1StringView("-g"), f.GroupOfPictureSize);
    AppendOption(options, QLatin1StringView("-qscale"), f.VideoQuantiserScale);
    AppendOption(options, QLatin1StringView("-maxrate"), f.MaxVideoBitrate);
    AppendFlag(options, QLatin1StringView("-deinterlace"), f.DeInterlace);
    AppendFlag(options, QLatin1StringView("-sameq"), f.SameQuality);
    AppendOption(options, QLatin1StringView("-acodec"), f.AudioCodec);
    AppendOption(options, QLatin1StringView("-atag"), f.AudioFourCCTag);
    AppendOption(options, QLatin1StringView("-ab"), f.AudioBitrate);
    AppendOption(options, QLatin1StringView("-ar"), f.AudioSamples);
    AppendOption(options, QLatin1StringView("-ac"), f.AudioChannels);
    return options;
}

// The text keeps the classic form (the path has no shorter form here). The
// process gets the same words as a list, never through a shell: the files
// are one word each, and the options are split at spaces so that a value
// such as "mpeg4 -vtag divx" gives three words.
void AVC::BuildCommandLine(const QString& TranscoderPath, const QString& Options)
{
    commandLine_ = TranscoderPath + QStringLiteral(" -i ") + Quoted(fields_.SourceFile) + QLatin1Char(' ') + Options +
                   Quoted(fields_.DestFile);
    arguments_ = QStringList{QStringLiteral("-i"), AsOperand(fields_.SourceFile)} +
                 Options.split(QLatin1Char(' '), Qt::SkipEmptyParts) + QStringList{AsOperand(fields_.DestFile)};
}

// The job's fields are cleared before the event, so that the next job starts
// from empty fields.
void AVC::Fail(const QString& ErrorMessage)
{
    fields_ = {};
    duration_ = 0;
    emit ErrorEvent(ErrorMessage);
}

void AVC::StartTranscoder(const QString& TranscoderPath, QTimer* Listener)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(TranscoderPath, arguments_, QIODevice::ReadOnly);
    if (!process->waitForStarted()) {
        Fail(QStringLiteral("Unable to start ") + TranscoderName + QStringLiteral(": ") + process->errorString());
        return;
    }
    // The end need not wait for the next tick: the tick runs at once.
    connect(process.get(), &QProcess::finished, this, &AVC::Transcoder_Finished, Qt::QueuedConnection);
    process_ = std::move(process);
    listener_ = Listener;
    listener_->setInterval(PollInterval);
    tick_ = connect(listener_, &QTimer::timeout, this, &AVC::Timer_Tick);
    listener_->start();
}

// Each tick reads everything the transcoder has written since the last one,
// so that its reports never queue up behind older output however much it
// writes, and raises at most one Converting: the latest position found.
// Whether the transcoder has ended is taken before the read, so the tick
// that completes the job has read all of its output.
void AVC::Timer_Tick()
{
    listener_->stop();
    const bool ended = process_->state() == QProcess::NotRunning;
    const QByteArray output = process_->readAll();
    double latest = 0;
    for (qsizetype at = 0; at < output.size(); at += TranscoderOutput::ChunkSize) {
        const qsizetype length = std::min(TranscoderOutput::ChunkSize, output.size() - at);
        ExamineChunk(QByteArrayView(output).sliced(at, length), latest);
    }
    if (latest != 0) {
        const QPointer<AVC> self(this);
        emit Converting(duration_, TranscoderOutput::WholeSeconds(latest));
        // A handler may have deleted the job; its transcoder went with it.
        if (!self)
            return;
    }
    if (ended)
        Finish();
    else
        listener_->start();
}

// Runs the tick that completes the job now rather than up to 300 ms later.
// While a tick is under way (the timer is off) its successor does that.
void AVC::Transcoder_Finished()
{
    if (process_ && listener_->isActive())
        Timer_Tick();
}

void AVC::ExamineChunk(QByteArrayView Chunk, double& LatestTime)
{
    const QString text = TranscoderOutput::ChunkText(Chunk);
    if (duration_ == 0)
        duration_ = TranscoderOutput::Duration(text);
    const double time = TranscoderOutput::Time(text);
    if (time != 0)
        LatestTime = time;
}

void AVC::Finish()
{
    crashed_ = process_->exitStatus() == QProcess::CrashExit;
    exitCode_ = crashed_ ? -1 : process_->exitCode();
    process_.reset();
    QObject::disconnect(tick_);
    listener_ = nullptr;
    fields_ = {};
    duration_ = 0;
    emit Complete();
}
