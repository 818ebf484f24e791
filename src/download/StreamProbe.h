#pragma once

#include "download/StreamAdapter.h"
#include "platform/RequestHeaders.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QProcess;

// Learns the length of a stream (an HLS or DASH manifest) before it is
// offered, through the transcoder, which reads the manifest and its first
// segments and nothing more. A probe that has not answered within a minute
// gives up, ending the transcoder. Exactly one of Answered and Failed comes,
// after Begin has returned.
class StreamProbe : public QObject {
    Q_OBJECT

public:
    static constexpr int AnswerLimitMs = 60000;

    explicit StreamProbe(QObject* parent = nullptr);
    // A probe still running ends with its owner, transcoder and all.
    ~StreamProbe() override;

    // The folder the transcoder lies in; the program's own folder unless set.
    void setApplicationDirectory(const QString& Directory) { applicationDirectory_ = Directory; }
    void SetAnswerLimit(int milliseconds) { limit_.setInterval(milliseconds); }

    void Begin(const QString& URL, const RequestHeaders& headers);
    // Stops the probe; nothing more is reported.
    void Cancel();

signals:
    // The length in seconds; 0 when the stream has none (a live stream).
    void Answered(double seconds);
    // reason in words: the transcoder's, "no answer within a minute", or
    // "the transcoder ended with status N".
    void Failed(const QString& reason);

private:
    void Finished();
    void Fail(const QString& reason);
    void Stop();

    QString applicationDirectory_;
    std::unique_ptr<QProcess> process_;
    StreamReport report_;
    QTimer limit_;
    bool ended_ = false;
};
