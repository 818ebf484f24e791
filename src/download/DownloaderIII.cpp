#include "DownloaderIII.h"

#include <QCoreApplication>
#include <QPointer>

DownloaderIII::DownloaderIII(QObject* parent)
    : QObject(parent)
{
    // The name shows in ps and perf.
    writerThread_.setObjectName(QStringLiteral("file writer"));
    connect(&reader_, &UrlReader::UrlReadProgress, this, &DownloaderIII::onProgress);
    connect(&reader_, &UrlReader::UrlReadComplete, this, &DownloaderIII::onComplete);
}

// The writer is deleted on its thread once that thread is done with it; it
// skips the writes still queued and closes the file as it is.
DownloaderIII::~DownloaderIII()
{
    if (writer_) {
        writer_->Abandon();
        writer_->deleteLater();
    }
    writerThread_.quit();
    writerThread_.wait();
}

void DownloaderIII::BeginDownload(const QString& URL, const QString& Filename, const OutputClaim& claim,
                                  const RequestHeaders& headers)
{
    // A transfer still running is stopped where it is, without an event.
    if (stage_ != Stage::Idle) {
        reader_.CancelUrlRead(uFileName_);
        finishNow(FileWriter::End::Kept);
    }
    uFileName_ = Filename;
    Cancelled_ = false;
    output_.reset();
    received_ = 0;

    // The read is started before the file is opened: an address that cannot
    // be fetched leaves the file system alone. Nothing arrives before the
    // event loop runs again.
    QString error;
    if (!reader_.BeginUrlRead(URL, Filename, UrlReader::AlwaysFromServer, &error, headers)) {
        emit DownloadError(uFileName_, error);
        return;
    }
    // Opened without truncation: an existing file keeps its content until
    // data is written over it. The writes are large; the writer needs no
    // buffer of its own, and a failed write shows at once.
    std::unique_ptr<OutputFile> file = OutputFile::Open(Filename, claim, error);
    if (!file) {
        reader_.CancelUrlRead(Filename);
        emit DownloadError(uFileName_, error);
        return;
    }
    startWriter(std::move(file));
}

// One thread per downloader: a transfer whose writes wait on its file (the
// kernel's write-back of that file holds it) holds up no other transfer.
void DownloaderIII::startWriter(std::unique_ptr<OutputFile> file)
{
    const quint64 transfer = ++transfer_;
    writer_ = new FileWriter(std::move(file));
    connect(writer_, &FileWriter::Written, this, [this, transfer](qint64 bytes) { onWritten(transfer, bytes); });
    connect(writer_, &FileWriter::WriteFailed, this,
            [this, transfer](const QString& error) { onWriteFailed(transfer, error); });
    connect(writer_, &FileWriter::Finished, this, [this, transfer](const QString& error) { onFinished(transfer, error); });
    writer_->moveToThread(&writerThread_);
    if (!writerThread_.isRunning())
        writerThread_.start();
    queued_ = 0;
    holding_ = false;
    stage_ = Stage::Transferring;
}

void DownloaderIII::onProgress(const UrlReadState& state)
{
    // While events run, and while the handlers run, the downloader may be
    // deleted (the job that owns it is) or the transfer cancelled.
    const QPointer<DownloaderIII> self(this);
    const quint64 transfer = transfer_;
    QCoreApplication::processEvents();
    if (!self || transfer != transfer_ || stage_ != Stage::Transferring)
        return;
    // Handed to the writer before the count is reported: a cancel from a
    // handler of this report keeps the bytes it counts.
    write(state.Value);
    emit DownloadProgress(state.BytesRead, state.BytesMax, uFileName_);
}

void DownloaderIII::onComplete(const UrlReadState& state)
{
    if (stage_ != Stage::Transferring)
        return;
    endMaxBytes_ = state.BytesMax;
    if (state.StatusCode == UrlReader::StatusFinished)
        end(FileWriter::End::Completed, true, QString());
    else
        end(FileWriter::End::Failed, false, state.Error);
}

// The bytes go to the writer's thread without a copy (QByteArray shares
// them). Past the limit the read is held back until the writer has written
// half of what waits.
void DownloaderIII::write(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    received_ += bytes.size();
    queued_ += bytes.size();
    FileWriter* writer = writer_;
    QMetaObject::invokeMethod(writer, [writer, bytes] { writer->Write(bytes); }, Qt::QueuedConnection);
    if (!holding_ && queued_ >= queueLimit_) {
        holding_ = true;
        reader_.PauseUrlRead(uFileName_);
    }
}

void DownloaderIII::onWritten(quint64 transfer, qint64 bytes)
{
    if (transfer != transfer_ || stage_ != Stage::Transferring)
        return;
    queued_ -= bytes;
    if (holding_ && queued_ <= queueLimit_ / 2) {
        holding_ = false;
        reader_.ResumeUrlRead(uFileName_);
    }
}

void DownloaderIII::onWriteFailed(quint64 transfer, const QString& error)
{
    if (transfer != transfer_ || stage_ != Stage::Transferring)
        return;
    reader_.CancelUrlRead(uFileName_);
    end(FileWriter::End::Failed, false, error);
}

// The end event waits for the writer: it comes once the file is as the end
// leaves it (onFinished).
void DownloaderIII::end(FileWriter::End how, bool completed, const QString& error)
{
    stage_ = Stage::Ending;
    endCompleted_ = completed;
    endError_ = error;
    FileWriter* writer = writer_;
    QMetaObject::invokeMethod(writer, [writer, how] { writer->Finish(how); }, Qt::QueuedConnection);
}

// A completed transfer whose file could not be written whole is an error.
void DownloaderIII::onFinished(quint64 transfer, const QString& writeError)
{
    if (transfer != transfer_ || stage_ != Stage::Ending)
        return;
    output_ = writer_->Left();
    releaseWriter();
    if (!endCompleted_) {
        emit DownloadError(uFileName_, endError_);
        return;
    }
    if (!writeError.isEmpty()) {
        emit DownloadError(uFileName_, writeError);
        return;
    }
    emit DownloadComplete(endMaxBytes_, uFileName_);
}

bool DownloaderIII::CancelAllDownload()
{
    if (stage_ == Stage::Idle) {
        emit DownloadError(uFileName_, QStringLiteral("No download is running"));
        return false;
    }
    Cancelled_ = true;
    reader_.CancelUrlRead(uFileName_);
    const QString error = finishNow(FileWriter::End::Kept);
    if (!error.isEmpty()) {
        emit DownloadError(uFileName_, error);
        return false;
    }
    emit DownloadCancelled(received_, uFileName_);
    return true;
}

// Waits while the writer writes what it still has and leaves the file as how
// says: at most the queue limit and one notification's bytes. An end already
// under way (Ending) has acted first and tells its result.
QString DownloaderIII::finishNow(FileWriter::End how)
{
    FileWriter* writer = writer_;
    QString error;
    QMetaObject::invokeMethod(
        writer, [writer, how, &error] { error = writer->Finish(how); }, Qt::BlockingQueuedConnection);
    output_ = writer->Left();
    releaseWriter();
    return error;
}

void DownloaderIII::releaseWriter()
{
    stage_ = Stage::Idle;
    holding_ = false;
    queued_ = 0;
    writer_->deleteLater();
    writer_ = nullptr;
}
