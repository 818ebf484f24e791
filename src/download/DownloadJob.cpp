#include "download/DownloadJob.h"

#include "download/DownloadList.h"
#include "download/StatusText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int ConvertDelayMs = 600;
constexpr int FileWaitStepMs = 100;

} // namespace

DownloadJob::DownloadJob(DownloadList& list, const QString& FileKey, const JobTerms& terms, QObject* parent)
    : QObject(parent)
    , list_(list)
    , FileKey_(FileKey)
    , terms_(terms)
{
    tmrConvert_.setSingleShot(true);
    tmrConvert_.setInterval(ConvertDelayMs);
    fileWait_.setInterval(FileWaitStepMs);
    connect(&Downloader2_, &DownloaderIII::DownloadProgress, this,
            [this](qint64 CurBytes, qint64 MaxBytes, const QString&) { Downloader2_DownloadProgress(CurBytes, MaxBytes); });
    connect(&Downloader2_, &DownloaderIII::DownloadComplete, this, &DownloadJob::Downloader2_DownloadComplete);
    connect(&Downloader2_, &DownloaderIII::DownloadCancelled, this, &DownloadJob::Downloader2_DownloadCancelled);
    connect(&Downloader2_, &DownloaderIII::DownloadError, this, &DownloadJob::Downloader2_DownloadError);
    // A stream ends as a download does, but its progress counts the stream's
    // length, not bytes announced.
    connect(&Stream_, &StreamTransfer::Progress, this, &DownloadJob::Stream_Progress);
    connect(&Stream_, &StreamTransfer::Complete, this, &DownloadJob::Stream_Complete);
    connect(&Stream_, &StreamTransfer::Cancelled, this, &DownloadJob::Downloader2_DownloadCancelled);
    connect(&Stream_, &StreamTransfer::Error, this, &DownloadJob::Downloader2_DownloadError);
    connect(&tmrConvert_, &QTimer::timeout, this, &DownloadJob::tmrConvert_Timer);
    connect(&fileWait_, &QTimer::timeout, this, &DownloadJob::WaitForFile);
    connect(&AVCCTL1_, &AVCCTL::Progress, this, &DownloadJob::AVCCTL1_Progress);
    connect(&AVCCTL1_, &AVCCTL::Status, this, &DownloadJob::AVCCTL1_Status);
    connect(&AVCCTL1_, &AVCCTL::NotSupported, this, [this](const QString& Title, const QString& Text) {
        QPointer<DownloadJob> self(this);
        emit NotSupported(Title, Text);
        if (self)
            FailConversion(Title);
    });
}

// The members end with the job: the transfer stops where it is and the
// transcoder is ended.
DownloadJob::~DownloadJob() = default;

void DownloadJob::setApplicationDirectory(const QString& Directory)
{
    AVCCTL1_.setApplicationDirectory(Directory);
    Stream_.setApplicationDirectory(Directory);
}

void DownloadJob::Start()
{
    const std::optional<DownloadRow> row = list_.Find(FileKey_);
    if (!row) {
        End();
        return;
    }
    folder_ = row->Path.endsWith(QLatin1Char('/')) ? row->Path : row->Path + QLatin1Char('/');
    fileName_ = row->OrignalName;
    convertType_ = row->ConvertType;
    transferring_ = true;
    if (terms_.kind == BrowserMedia::Kind::Stream)
        Stream_.Begin(row->URL, terms_.headers, folder_ + fileName_, terms_.claim);
    else
        Downloader2_.BeginDownload(row->URL, folder_ + fileName_, terms_.claim, terms_.headers);
}

bool DownloadJob::Stop()
{
    if (ended_)
        return false;
    if (transferring_)
        return terms_.kind == BrowserMedia::Kind::Stream ? Stream_.Cancel() : Downloader2_.CancelAllDownload();
    if (!converting_)
        return false;
    EndConversion();
    AVCCTL1_.ConvertFLVStop();
    list_.SetName(FileKey_, fileName_);
    QPointer<DownloadJob> self(this);
    emit ConversionCancelled(FileKey_, sourcePath_);
    if (self)
        End();
    return true;
}

// The status moves in steps of at least two points.
void DownloadJob::Downloader2_DownloadProgress(qint64 CurBytes, qint64 MaxBytes)
{
    announced_ = MaxBytes;
    if (MaxBytes == 0)
        return;
    const int percent = qRound(100.0 * double(CurBytes) / double(MaxBytes));
    QPointer<DownloadJob> self(this);
    QCoreApplication::processEvents();
    if (!self || ended_)
        return;
    if (percent - lastPercent_ > 1) {
        lastPercent_ = percent;
        list_.SetStatus(FileKey_, StatusText::Downloading(MaxBytes, percent));
    }
}

void DownloadJob::Downloader2_DownloadComplete(qint64, const QString& SaveFile)
{
    transferring_ = false;
    const qint64 saved = Downloader2_.Received();
    // A server that announces no length, or a length of 0, ends the transfer
    // early without it counting as cut.
    if (saved < terms_.announcedBytes) {
        FailDownload(SaveFile, QStringLiteral("The server sent %1 of the %2 bytes it announced")
                                   .arg(saved)
                                   .arg(terms_.announcedBytes));
        return;
    }
    TransferSaved(SaveFile, saved);
}

// A stream has no announced size: the file's own length is its size.
void DownloadJob::Stream_Complete(qint64 bytes, const QString& SaveFile)
{
    if (!transferring_)
        return;
    transferring_ = false;
    TransferSaved(SaveFile, bytes);
}

void DownloadJob::Stream_Progress(qint64 bytes, int percent)
{
    if (transferring_ && !ended_)
        list_.SetStatus(FileKey_, StatusText::Downloading(bytes, percent));
}

// The transfer saved its file: the row is finished, or the file is converted.
void DownloadJob::TransferSaved(const QString& SaveFile, qint64 saved)
{
    QPointer<DownloadJob> self(this);
    emit Saved(FileKey_, SaveFile, saved);
    if (!self)
        return;
    // A row deleted meanwhile, or restarted under another name, is not
    // this transfer's any more; the slot is freed all the same.
    const std::optional<DownloadRow> row = list_.Find(FileKey_);
    if (!row || !SaveFile.contains(row->Name)) {
        End();
        return;
    }
    sourcePath_ = folder_ + row->Name;
    const bool sameFormat = convertType_.toLower().contains(SaveFile.right(3).toLower());
    if (sameFormat || convertType_.contains(QLatin1String("Original Format(No Conversion)"))) {
        // Without an announced size the file's own length is the size.
        list_.SetStatus(FileKey_, StatusText::Downloaded(announced_ > 0 ? announced_ : saved));
        End();
        return;
    }
    converting_ = true;
    fileWaitTicks_ = 0;
    fileWait_.start();
    WaitForFile();
}

void DownloadJob::Downloader2_DownloadCancelled(qint64 CurBytes, const QString& SaveFile)
{
    if (!transferring_)
        return;
    transferring_ = false;
    QPointer<DownloadJob> self(this);
    emit Cancelled(FileKey_, SaveFile, CurBytes);
    if (self)
        End();
}

// Also raised when a cancel finds no transfer running: that one is not the
// job's failure.
void DownloadJob::Downloader2_DownloadError(const QString& SaveFile, const QString& strError)
{
    if (!transferring_)
        return;
    transferring_ = false;
    FailDownload(SaveFile, strError);
}

void DownloadJob::FailDownload(const QString& SaveFile, const QString& reason)
{
    list_.SetStatus(FileKey_, StatusText::Failed(reason));
    QPointer<DownloadJob> self(this);
    emit Failed(FileKey_, SaveFile, reason);
    if (self)
        End();
}

// The conversion starts once the downloaded file is there, and gives up when
// it does not appear in time.
void DownloadJob::WaitForFile()
{
    if (QFileInfo::exists(sourcePath_)) {
        fileWait_.stop();
        tmrConvert_.start();
        return;
    }
    if (++fileWaitTicks_ * FileWaitStepMs >= FileWaitLimitMs)
        FailConversion(QStringLiteral("the downloaded file is missing"));
}

void DownloadJob::tmrConvert_Timer()
{
    QPointer<DownloadJob> self(this);
    AVCCTL1_.ConvertFLV(convertType_, sourcePath_, folder_);
    if (!self || ended_)
        return;
    list_.SetName(FileKey_, AVCCTL1_.TargetFileName());
}

void DownloadJob::AVCCTL1_Progress(int GrossTime, int CurrentTime)
{
    QPointer<DownloadJob> self(this);
    QCoreApplication::processEvents();
    if (!self || ended_)
        return;
    QString percent;
    if (GrossTime != 0)
        percent = QString::number(qRound(100.0 * qMin(GrossTime, CurrentTime) / GrossTime)) + QLatin1Char('%');
    list_.SetStatus(FileKey_, StatusText::Converting(percent));
}

// "Done" comes whatever the transcoder's end: the download is deleted only
// when the transcoder succeeded and left a file that is not empty. Whatever
// else is under the target's name (a folder that was there before) is no
// conversion, even when the transcoder says it succeeded.
void DownloadJob::AVCCTL1_Status(const QString& Text)
{
    if (ended_ || !converting_)
        return;
    if (Text != QLatin1String("Done")) {
        FailConversion(Text);
        return;
    }
    const QString target = AVCCTL1_.TargetFile();
    const QFileInfo converted(target);
    const qint64 length = converted.size();
    if (AVCCTL1_.Crashed()) {
        FailConversion(QStringLiteral("the transcoder was ended"));
        return;
    }
    if (AVCCTL1_.ExitCode() != 0) {
        FailConversion(QStringLiteral("the transcoder ended with status %1").arg(AVCCTL1_.ExitCode()));
        return;
    }
    if (!converted.isFile() || length <= 0) {
        FailConversion(QStringLiteral("the transcoder left no converted file"));
        return;
    }
    EndConversion();
    list_.SetStatus(FileKey_, StatusText::Converted(length));
    QFile::remove(sourcePath_);
    QPointer<DownloadJob> self(this);
    emit Converted(FileKey_, target, length);
    if (self)
        End();
}

// The download is kept, and the row names it again so that Play opens it.
void DownloadJob::FailConversion(const QString& reason)
{
    if (ended_)
        return;
    EndConversion();
    list_.SetName(FileKey_, fileName_);
    list_.SetStatus(FileKey_, StatusText::Failed(reason));
    QPointer<DownloadJob> self(this);
    emit ConversionFailed(FileKey_, sourcePath_, reason);
    if (self)
        End();
}

void DownloadJob::EndConversion()
{
    converting_ = false;
    fileWait_.stop();
    tmrConvert_.stop();
}

// The file the transfer left is the row's own from now on: the next run may
// write it again as long as nobody else has changed it.
void DownloadJob::End()
{
    if (ended_)
        return;
    ended_ = true;
    const bool stream = terms_.kind == BrowserMedia::Kind::Stream;
    if (const std::optional<FileStamp>& output = stream ? Stream_.Output() : Downloader2_.Output())
        terms_.claim = {OutputClaim::Existing::Own, *output};
    fileWait_.stop();
    tmrConvert_.stop();
    emit Ended(FileKey_);
}
