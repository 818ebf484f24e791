#pragma once

#include "download/OutputFile.h"
#include "download/StreamAdapter.h"
#include "platform/RequestHeaders.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QProcess;

// Saves one stream (an HLS or DASH manifest and its segments) as one MP4
// file: the transcoder fetches the segments and copies their media into the
// file unchanged. The file is opened here as a download's is (never through
// a link, an existing one only as the claim allows) and the transcoder
// writes into that open file, never into whatever has its name by then.
//
// Progress tells the bytes in the file so far and the share of the stream's
// length copied. Exactly one of Complete, Cancelled and Error ends a
// transfer, from the event loop or, for Cancelled, inside Cancel. A stream
// the transcoder cannot read whole (a segment refused or missing, media
// under DRM) is an Error with its reason; the file keeps what was written.
class StreamTransfer : public QObject {
    Q_OBJECT

public:
    // How long a stopped transcoder may take to close the file before it is
    // killed.
    static constexpr int StopGraceMs = 5000;

    explicit StreamTransfer(QObject* parent = nullptr);
    // The transcoder is killed; the file keeps what it holds.
    ~StreamTransfer() override;

    // The folder the transcoder lies in; the program's own folder unless set.
    void setApplicationDirectory(const QString& Directory) { applicationDirectory_ = Directory; }

    // Starts fetching the stream at URL into the file Filename (full path).
    void Begin(const QString& URL, const RequestHeaders& headers, const QString& Filename,
               const OutputClaim& claim = {});
    // Stops the running transfer: the transcoder is asked to close the file
    // (which leaves a playable MP4 of what came), Cancelled comes and true is
    // returned. False when nothing runs.
    bool Cancel();

    bool Running() const { return bool(process_); }
    // The file as the last transfer left it, once it has ended (see
    // DownloaderIII::Output).
    const std::optional<FileStamp>& Output() const { return output_; }
    // The bytes in the file when last looked at.
    qint64 Written() const { return written_; }

signals:
    void Progress(qint64 bytes, int percent);
    void Complete(qint64 bytes, const QString& SaveFile);
    void Cancelled(qint64 bytes, const QString& SaveFile);
    void Error(const QString& SaveFile, const QString& reason);

private:
    bool OpenOutput(const QString& Filename, const OutputClaim& claim, QString& error);
    void StartTranscoder(const QString& program, const QString& URL, const RequestHeaders& headers);
    void ReadOutput();
    void Finished();
    QString CloseOutput(bool saved);
    void FailLater(const QString& reason);
    void EndProcess();
    qint64 SizeNow() const;

    QString applicationDirectory_;
    std::unique_ptr<QProcess> process_;
    // The file under its name, as a download holds it.
    std::unique_ptr<OutputFile> file_;
    // The same file, opened for the transcoder to write through.
    int descriptor_ = -1;
    QString path_;
    StreamReport report_;
    std::optional<FileStamp> output_;
    qint64 written_ = 0;
};
