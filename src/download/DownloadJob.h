#pragma once

#include "convert/AVCCTL.h"
#include "detect/BrowserMedia.h"
#include "download/DownloaderIII.h"
#include "download/OutputFile.h"
#include "download/StreamTransfer.h"
#include "platform/RequestHeaders.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class DownloadList;

// What a job is given beyond its row. The scheduler keeps it from one run of
// the row to the next.
struct JobTerms {
    // The size the probe announced, 0 when unknown: a transfer that brings
    // fewer bytes has not saved the file, however it ended.
    qint64 announcedBytes = 0;
    // The file already under the row's name that the transfer may write.
    OutputClaim claim;
    // The browser's headers for the row's URL, sent by every run of the row.
    // They are the job's alone: never in the row, a log or a file.
    RequestHeaders headers {};
    // A stream row runs through StreamTransfer instead of a download.
    BrowserMedia::Kind kind = BrowserMedia::Kind::File;
};

// One running job of the download list: it downloads the row's URL to the
// row's Path + OrignalName, converts the file when the row's ConvertType asks
// for another format, and keeps the row's status text up to date. A stream
// row (an HLS or DASH manifest) is fetched by the transcoder into one MP4
// file instead, through StreamTransfer, and then goes on as a download. It finds
// its row by key every time, because its handlers let events run and the
// row may be gone when they come back.
//
// Ended comes exactly once, when the job no longer needs its slot:
// downloaded without conversion, converted, failed, or stopped. The owner
// deletes the job only after Ended or Stop.
//
// A file already under the row's name is written only as the terms' claim
// allows; the file the transfer leaves becomes the row's own, which the
// next run of the row may write again while nobody else has changed it.
class DownloadJob : public QObject {
    Q_OBJECT

public:
    // How long the downloaded file may take to appear before a conversion.
    static constexpr int FileWaitLimitMs = 10000;

    DownloadJob(DownloadList& list, const QString& FileKey, const JobTerms& terms, QObject* parent = nullptr);
    ~DownloadJob() override;

    // The folder the transcoder lies in; the program's own folder unless set.
    void setApplicationDirectory(const QString& Directory);

    // Starts the download from the beginning.
    void Start();
    // Stops the download or the conversion that runs; the parts written stay
    // on disk and the download is kept. Ended comes before it returns. False
    // when nothing ran.
    bool Stop();

    const QString& FileKey() const { return FileKey_; }
    // The terms for the row's next run.
    const JobTerms& Terms() const { return terms_; }
    DownloaderIII& Downloader2() { return Downloader2_; }
    StreamTransfer& Stream() { return Stream_; }
    AVCCTL& AVCCTL1() { return AVCCTL1_; }
    QTimer& tmrConvert() { return tmrConvert_; }

signals:
    void Ended(const QString& FileKey);
    // What happened, for front ends that tell it in words.
    void Saved(const QString& FileKey, const QString& path, qint64 bytes);
    void Converted(const QString& FileKey, const QString& target, qint64 bytes);
    void Failed(const QString& FileKey, const QString& path, const QString& reason);
    void ConversionFailed(const QString& FileKey, const QString& source, const QString& reason);
    void Cancelled(const QString& FileKey, const QString& path, qint64 bytes);
    void ConversionCancelled(const QString& FileKey, const QString& source);
    // The format asked for is not one of the converter's.
    void NotSupported(const QString& Title, const QString& Text);

private:
    void Downloader2_DownloadProgress(qint64 CurBytes, qint64 MaxBytes);
    void Downloader2_DownloadComplete(qint64 MaxBytes, const QString& SaveFile);
    void Downloader2_DownloadCancelled(qint64 CurBytes, const QString& SaveFile);
    void Downloader2_DownloadError(const QString& SaveFile, const QString& strError);
    void Stream_Progress(qint64 bytes, int percent);
    void Stream_Complete(qint64 bytes, const QString& SaveFile);
    void TransferSaved(const QString& SaveFile, qint64 saved);
    void FailDownload(const QString& SaveFile, const QString& reason);
    void WaitForFile();
    void tmrConvert_Timer();
    void AVCCTL1_Progress(int GrossTime, int CurrentTime);
    void AVCCTL1_Status(const QString& Text);
    void FailConversion(const QString& reason);
    void EndConversion();
    void End();

    DownloadList& list_;
    QString FileKey_;
    JobTerms terms_;
    QString folder_;
    QString fileName_;
    QString convertType_;
    QString sourcePath_;
    qint64 announced_ = 0;
    int lastPercent_ = 0;
    // The transfer runs: from Start until it completes, fails or is cancelled.
    bool transferring_ = false;
    bool converting_ = false;
    bool ended_ = false;
    DownloaderIII Downloader2_;
    StreamTransfer Stream_;
    AVCCTL AVCCTL1_;
    QTimer tmrConvert_;
    QTimer fileWait_;
    int fileWaitTicks_ = 0;
};
