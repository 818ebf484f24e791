#pragma once

#include "download/FileWriter.h"
#include "download/OutputFile.h"
#include "platform/UrlReader.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <optional>

// Saves one URL into one file. The body is written to the file as it
// arrives; whatever the end, the file then holds exactly the bytes received
// (the whole body after completion, even an empty one, the part received
// after a cancel). The file is never reached through a link, and a file that
// is there already under the name is written only as the claim allows; such
// a file is left untouched until the first byte arrives, and by a cancel or
// failure before that. A completion whose file is not whole under its name
// by then (deleted, moved, replaced) is an error.
//
// The file is written on a thread of the downloader's own, so that the
// thread that runs the transfer (the window's) never waits on the disk. The
// end events come once the file is in its final state. What waits to be
// written is kept under a limit: past it the read is held back until the
// writer catches up, and the server is made to wait.
class DownloaderIII : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 DefaultWriteQueueLimit = 4 << 20;

    explicit DownloaderIII(QObject* parent = nullptr);
    // The transfer stops where it is; what was not written yet is dropped.
    ~DownloaderIII() override;

    // Starts fetching URL into the file Filename (full path), sending the
    // browser's headers as the reader does. Failures are reported as
    // DownloadError.
    void BeginDownload(const QString& URL, const QString& Filename, const OutputClaim& claim = {},
                       const RequestHeaders& headers = {});

    // Stops the running transfer, keeping the part received so far: true and
    // DownloadCancelled. With no transfer running: false and DownloadError.
    // Waits for the writer to write what it still has.
    bool CancelAllDownload();

    // The output file of the current or last transfer.
    const QString& uFileName() const { return uFileName_; }
    // Whether the transfer was cancelled.
    bool Cancelled() const { return Cancelled_; }
    // The file as the last transfer left it, once that transfer has ended:
    // the empty stamp when the file is gone (removed, deleted, moved); none
    // while it runs and when it opened no file.
    const std::optional<FileStamp>& Output() const { return output_; }
    // The bytes received, all of them written once the transfer completed.
    qint64 Received() const { return received_; }
    UrlReader& Reader() { return reader_; }

    // The bytes received that wait to be written; at most the limit and one
    // notification's bytes more.
    qint64 QueuedBytes() const { return queued_; }
    void SetWriteQueueLimit(qint64 bytes) { queueLimit_ = bytes; }
    // The thread the file is written on, running from the first transfer on.
    QThread& WriterThread() { return writerThread_; }

signals:
    void DownloadProgress(qint64 CurBytes, qint64 MaxBytes, const QString& SaveFile);
    void DownloadComplete(qint64 MaxBytes, const QString& SaveFile);
    void DownloadCancelled(qint64 CurBytes, const QString& SaveFile);
    void DownloadError(const QString& SaveFile, const QString& strError);

private:
    enum class Stage {
        Idle,
        // The data arrives and is written.
        Transferring,
        // Over: the writer leaves the file in its final state, then the end
        // event comes.
        Ending,
    };

    void startWriter(std::unique_ptr<OutputFile> file);
    void onProgress(const UrlReadState& state);
    void onComplete(const UrlReadState& state);
    void write(const QByteArray& bytes);
    void onWritten(quint64 transfer, qint64 bytes);
    void onWriteFailed(quint64 transfer, const QString& error);
    void end(FileWriter::End how, bool completed, const QString& error);
    void onFinished(quint64 transfer, const QString& writeError);
    QString finishNow(FileWriter::End how);
    void releaseWriter();

    UrlReader reader_;
    QString uFileName_;
    bool Cancelled_ = false;
    std::optional<FileStamp> output_;
    Stage stage_ = Stage::Idle;
    // Tells the writer's messages of this transfer from those of an earlier
    // one that were still on their way.
    quint64 transfer_ = 0;
    QThread writerThread_;
    // Lives on writerThread_ from the start of the transfer until its end.
    FileWriter* writer_ = nullptr;
    // The bytes handed to the writer: the last reported byte count.
    qint64 received_ = 0;
    qint64 queued_ = 0;
    qint64 queueLimit_ = DefaultWriteQueueLimit;
    bool holding_ = false;
    // The end event that comes once the writer is done (Ending).
    bool endCompleted_ = false;
    qint64 endMaxBytes_ = 0;
    QString endError_;
};
