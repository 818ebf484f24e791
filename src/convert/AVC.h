#pragma once

#include <QByteArrayView>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QProcess;
class QTimer;

// One transcoder job: runs the transcoder "avformat.dll" from the program's
// folder as a child process, reads what it writes on a timer lent by the
// owner (every 300 ms, and once more as soon as the transcoder ends), and
// turns its "Duration: " and "time=" reports into Converting events. The
// owner sets the option fields, calls ConvertMedia and receives Converting
// events followed by one Complete, or one ErrorEvent instead.
class AVC : public QObject {
    Q_OBJECT

public:
    explicit AVC(QObject* parent = nullptr);
    ~AVC() override;

    // The file name the transcoder has in the application directory.
    static const QString TranscoderName;
    // The transcoder in that folder; the program's own folder when it is empty.
    static QString TranscoderPath(const QString& applicationDirectory);

    // The folder the transcoder is looked up in; the program's own folder
    // unless set (a test puts a stand-in transcoder elsewhere).
    void setApplicationDirectory(const QString& Directory);

    // Write-only fields, each one option of the command line; an empty text
    // or a false flag writes nothing.
    void VideoBitrate(const QString& StrValue);
    void VideoFrameRate(const QString& StrValue);
    void VideoSize(const QString& StrValue);
    void VideoCodec(const QString& StrValue);
    void VideoFourCCTag(const QString& StrValue);
    void VideoAspectRatio(const QString& StrValue);
    void VideoBitrateTolerance(const QString& StrValue);
    void ForceFormat(const QString& StrValue);
    void TargetFormat(const QString& StrValue);
    void RateControlBuffer(const QString& StrValue);
    void GroupOfPictureSize(const QString& StrValue);
    void VideoQuantiserScale(const QString& StrValue);
    void MaxVideoBitrate(const QString& StrValue);
    void DeInterlace(bool StrValue);
    void SameQuality(bool StrValue);
    void AudioCodec(const QString& StrValue);
    void AudioFourCCTag(const QString& StrValue);
    void AudioBitrate(const QString& StrValue);
    void AudioSamples(const QString& StrValue);
    void AudioChannels(const QString& StrValue);
    void SourceFile(const QString& StrValue);
    void DestFile(const QString& StrValue);

    // Starts the job; the outcome arrives as events. Listener is the owner's
    // timer: the job sets it to 300 ms and polls the transcoder on it. Ignored
    // while a job runs.
    void ConvertMedia(bool OverWrite, QTimer* Listener);

    // Ends this job's transcoder, if one runs; the job then completes as usual.
    void CancelConvert();

    // The command line of the latest ConvertMedia, as text for people (the
    // source and destination in double quotes), and the arguments the
    // transcoder was given after its path; kept after the job ends.
    const QString& CommandLine() const { return commandLine_; }
    const QStringList& Arguments() const { return arguments_; }

    // How the latest job's transcoder ended, readable from Complete on.
    // Crashed: a signal ended it (CancelConvert does so). ExitCode: the
    // status it exited with; -1 when it crashed or no job ran to its end.
    int ExitCode() const { return exitCode_; }
    bool Crashed() const { return crashed_; }

signals:
    void Converting(int lDuration, int lProgress);
    void Complete();
    void ErrorEvent(const QString& ErrorMessage);

private:
    struct Fields {
        QString VideoBitrate;
        QString VideoFrameRate;
        QString VideoSize;
        QString VideoCodec;
        QString VideoFourCCTag;
        QString VideoAspectRatio;
        QString VideoBitrateTolerance;
        QString ForceFormat;
        QString TargetFormat;
        QString RateControlBuffer;
        QString GroupOfPictureSize;
        QString VideoQuantiserScale;
        QString MaxVideoBitrate;
        bool DeInterlace = false;
        bool SameQuality = false;
        QString AudioCodec;
        QString AudioFourCCTag;
        QString AudioBitrate;
        QString AudioSamples;
        QString AudioChannels;
        QString SourceFile;
        QString DestFile;
    };

    QString OptionsText(bool OverWrite) const;
    void BuildCommandLine(const QString& TranscoderPath, const QString& Options);
    void Fail(const QString& ErrorMessage);
    void StartTranscoder(const QString& TranscoderPath, QTimer* Listener);
    void Timer_Tick();
    void Transcoder_Finished();
    void ExamineChunk(QByteArrayView Chunk, double& LatestTime);
    void Finish();

    Fields fields_;
    QString applicationDirectory_;
    QString commandLine_;
    QStringList arguments_;
    std::unique_ptr<QProcess> process_;
    QTimer* listener_ = nullptr;
    QMetaObject::Connection tick_;
    int32_t duration_ = 0;
    int exitCode_ = -1;
    bool crashed_ = false;
};
