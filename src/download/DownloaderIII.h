#pragma once

#include "platform/UrlReader.h"

#include <QObject>
#include <QString>

#include <memory>

class QFile;

// Saves one URL into one file. The body is written to the file as it
// arrives; whatever the end, the file then holds exactly the bytes received
// (the whole body after completion, even an empty one, the part received
// after a cancel). A file that was there before is left untouched until the
// first byte arrives, and by a cancel or failure before that.
class DownloaderIII : public QObject {
    Q_OBJECT

public:
    explicit DownloaderIII(QObject* parent = nullptr);
    ~DownloaderIII() override;

    // Starts fetching URL into the file Filename (full path). Failures are
    // reported as DownloadError.
    void BeginDownload(const QString& URL, const QString& Filename);

    // Stops the running transfer, keeping the part received so far: true and
    // DownloadCancelled. With no transfer running: false and DownloadError.
    bool CancelAllDownload();

    // The output file of the current or last transfer.
    const QString& uFileName() const { return uFileName_; }
    // Whether the transfer was cancelled.
    bool Cancelled() const { return Cancelled_; }
    UrlReader& Reader() { return reader_; }

signals:
    void DownloadProgress(qint64 CurBytes, qint64 MaxBytes, const QString& SaveFile);
    void DownloadComplete(qint64 MaxBytes, const QString& SaveFile);
    void DownloadCancelled(qint64 CurBytes, const QString& SaveFile);
    void DownloadError(const QString& SaveFile, const QString& strError);

private:
    void onProgress(const UrlReadState& state);
    void onComplete(const UrlReadState& state);
    bool finishFile(bool completed, QString& error);
    void stopWithError(const QString& error);

    UrlReader reader_;
    QString uFileName_;
    bool Cancelled_ = false;
    // Open from the start of the transfer until it ends.
    std::unique_ptr<QFile> file_;
    bool fileExisted_ = false;
    // The bytes in the file: every notification's bytes are written before
    // the next one comes, so this is also the last reported byte count.
    qint64 written_ = 0;
};
