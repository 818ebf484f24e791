#include "DownloaderIII.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

DownloaderIII::DownloaderIII(QObject* parent)
    : QObject(parent)
{
    connect(&reader_, &UrlReader::UrlReadProgress, this, &DownloaderIII::onProgress);
    connect(&reader_, &UrlReader::UrlReadComplete, this, &DownloaderIII::onComplete);
}

DownloaderIII::~DownloaderIII() = default;

void DownloaderIII::BeginDownload(const QString& URL, const QString& Filename)
{
    uFileName_ = Filename;
    Cancelled_ = false;
    written_ = 0;

    // The read is started before the file is opened: an address that cannot
    // be fetched leaves the file system alone. Nothing arrives before the
    // event loop runs again.
    QString error;
    if (!reader_.BeginUrlRead(URL, Filename, UrlReader::AlwaysFromServer, &error)) {
        emit DownloadError(uFileName_, error);
        return;
    }
    fileExisted_ = QFile::exists(Filename);
    // Opened without truncation: an existing file keeps its content until
    // data is written over it.
    auto file = std::make_unique<QFile>(Filename);
    if (!file->open(QIODevice::ReadWrite)) {
        reader_.CancelUrlRead(Filename);
        emit DownloadError(uFileName_, file->errorString());
        return;
    }
    file_ = std::move(file);
}

void DownloaderIII::onProgress(const UrlReadState& state)
{
    // While events run, and while the handlers run, the downloader may be
    // deleted (the job that owns it is) or the transfer cancelled.
    const QPointer<DownloaderIII> self(this);
    QCoreApplication::processEvents();
    if (!self || !file_)
        return;
    emit DownloadProgress(state.BytesRead, state.BytesMax, uFileName_);
    if (!self || !file_)
        return;
    if (!state.Value.isEmpty() && file_->write(state.Value) != state.Value.size()) {
        const QString error = file_->errorString();
        reader_.CancelUrlRead(uFileName_);
        stopWithError(error);
        return;
    }
    written_ += state.Value.size();
}

void DownloaderIII::onComplete(const UrlReadState& state)
{
    if (!file_)
        return;
    if (state.StatusCode != UrlReader::StatusFinished) {
        stopWithError(state.Error);
        return;
    }
    QString error;
    if (!finishFile(true, error)) {
        stopWithError(error);
        return;
    }
    emit DownloadComplete(state.BytesMax, uFileName_);
}

bool DownloaderIII::CancelAllDownload()
{
    if (!file_) {
        emit DownloadError(uFileName_, QStringLiteral("No download is running"));
        return false;
    }
    Cancelled_ = true;
    reader_.CancelUrlRead(uFileName_);
    QString error;
    if (!finishFile(false, error)) {
        emit DownloadError(uFileName_, error);
        return false;
    }
    emit DownloadCancelled(written_, uFileName_);
    return true;
}

// Makes the file hold exactly the bytes received and closes it. A file that
// was there before is left as it was when a transfer that did not complete
// received nothing; a completed one replaces it, an empty body too.
bool DownloaderIII::finishFile(bool completed, QString& error)
{
    const std::unique_ptr<QFile> file = std::move(file_);
    const bool untouched = !completed && fileExisted_ && written_ == 0;
    if (!untouched && (!file->resize(written_) || !file->flush())) {
        error = file->errorString();
        return false;
    }
    file->close();
    return true;
}

// Ends the transfer with DownloadError. The file keeps the part received, as
// after a cancel; a file this transfer created and never wrote to is removed.
void DownloaderIII::stopWithError(const QString& error)
{
    QString ignored;
    if (written_ == 0 && !fileExisted_) {
        file_->remove();
        file_.reset();
    } else {
        finishFile(false, ignored);
    }
    emit DownloadError(uFileName_, error);
}
