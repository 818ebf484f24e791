/*
 * Drives UrlReader transfers and saves each body through a QSaveFile that is opened on the first
 * bytes and committed only on success. Each transfer gets its own numeric read name in transfers_.
 * Two parallel lists, saveFiles_ and states_, record every transfer since the last reset, starting
 * at index 1 after a placeholder. Once every entry has finished or failed, the lists are reset and
 * DownloadAllComplete carries the failed files.
 */
#include "Downloader.h"

#include <QPointer>
#include <QSaveFile>

Downloader::Downloader(QObject* parent)
    : QObject(parent)
    , saveFiles_ {QString()}
    , states_ {0}
{
    connect(&reader_, &UrlReader::UrlReadProgress, this, &Downloader::onProgress);
    connect(&reader_, &UrlReader::UrlReadComplete, this, &Downloader::onComplete);
}

Downloader::~Downloader()
{
    // A size above 1 means a transfer was recorded after the last reset.
    if (saveFiles_.size() > 1)
        CancelAllDownload();
}

void Downloader::BeginDownload(const QString& URL, const QString& SaveFile, int, int AsyncReadOptions, QString* refusal,
                               const RequestHeaders& headers)
{
    // Each read gets a name of its own, so that two transfers into the same
    // file do not mix their bytes; the table still knows them by file name.
    const QString readName = QString::number(++nextRead_);
    // A refused read records nothing, so it never gets a state and never signals.
    if (!reader_.BeginUrlRead(URL, readName, AsyncReadOptions, refusal, headers))
        return;
    transfers_[readName] = Transfer {SaveFile, nullptr};
    saveFiles_.append(SaveFile);
    states_.append(Running);
}

bool Downloader::CancelAllDownload()
{
    for (const auto& [readName, transfer] : transfers_)
        reader_.CancelUrlRead(readName);
    transfers_.clear();
    saveFiles_ = QStringList {QString()};
    states_ = QList<quint8> {0};
    return true;
}

void Downloader::onProgress(const UrlReadState& state)
{
    auto found = transfers_.find(state.ReadName);
    if (found == transfers_.end())
        return;
    // When BytesMax is 0, no progress is signalled, but the bytes are still stored.
    if (state.BytesMax != 0) {
        const QPointer<Downloader> self(this);
        emit DownloadProgress(state.BytesRead, state.BytesMax, found->second.saveFile);
        // A handler may have deleted the downloader, or cancelled every transfer.
        if (!self)
            return;
        found = transfers_.find(state.ReadName);
        if (found == transfers_.end())
            return;
    }
    if (state.Value.isEmpty() || store(found->second, state.Value))
        return;
    // A failed write is turned into a failed completion: onComplete still finds the transfer and
    // signals DownloadError.
    reader_.CancelUrlRead(state.ReadName);
    UrlReadState failed = state;
    failed.StatusCode = UrlReader::StatusFailed;
    onComplete(failed);
}

void Downloader::onComplete(const UrlReadState& state)
{
    const auto found = transfers_.find(state.ReadName);
    if (found == transfers_.end())
        return;
    // The transfer is taken out before any signal is sent, so a handler that cancels everything
    // does not meet it. Its uncommitted QSaveFile is dropped when the function returns.
    Transfer transfer = std::move(found->second);
    transfers_.erase(found);

    int status = state.StatusCode;
    // A body that could not be saved is not a finished transfer.
    if (status == UrlReader::StatusFinished && !commit(transfer))
        status = UrlReader::StatusFailed;
    const QPointer<Downloader> self(this);
    if (status == UrlReader::StatusFinished)
        emit DownloadComplete(state.BytesMax, transfer.saveFile);
    else
        emit DownloadError(transfer.saveFile);
    // A handler may have deleted the downloader.
    if (!self)
        return;
    setState(transfer.saveFile, status);
    checkAllComplete();
}

bool Downloader::store(Transfer& transfer, const QByteArray& bytes)
{
    if (!transfer.body) {
        transfer.body = std::make_unique<QSaveFile>(transfer.saveFile);
        if (!transfer.body->open(QIODevice::WriteOnly))
            return false;
    }
    // A partial write counts as a failure.
    return transfer.body->write(bytes) == bytes.size();
}

bool Downloader::commit(Transfer& transfer)
{
    // An empty body still makes an (empty) file.
    if (!transfer.body && !store(transfer, QByteArray()))
        return false;
    return transfer.body->commit();
}

void Downloader::setState(const QString& saveFile, int status)
{
    const qsizetype index = saveFiles_.indexOf(saveFile, 1);
    if (index > 0)
        states_[index] = static_cast<quint8>(status);
}

void Downloader::checkAllComplete()
{
    QStringList failures {QString()};
    // Any entry still running ends the check. For example, states {0, Finished, Failed} give
    // failures {"", second file}.
    for (qsizetype index = 1; index < states_.size(); ++index) {
        if (states_[index] == UrlReader::StatusFailed)
            failures.append(saveFiles_[index]);
        else if (states_[index] != UrlReader::StatusFinished)
            return;
    }
    // The lists are reset before the signal, so a handler can begin new downloads.
    CancelAllDownload();
    emit DownloadAllComplete(failures);
}
