#include "ScanDownloads.h"

#include "UrlPrinter.h"
#include "convert/AVCCTL.h"
#include "download/Downloader.h"
#include "download/DownloaderIII.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <algorithm>

ScanDownloads::ScanDownloads(const QString& folder, const QString& convertTo, FILE* messages)
    : folder_(QDir(folder).absolutePath())
    , convertTo_(convertTo)
    , messages_(messages)
{
}

ScanDownloads::~ScanDownloads() = default;

bool ScanDownloads::Prepare()
{
    if (!QDir().mkpath(folder_) || !QFileInfo(folder_).isWritable()) {
        report("strandle-scan: cannot save into %s\n", folder_);
        return false;
    }
    if (!probeFolder_.isValid()) {
        report("strandle-scan: cannot make a temporary folder: %s\n", probeFolder_.errorString());
        return false;
    }
    return true;
}

void ScanDownloads::Offer(const QString& url)
{
    if (!stopping_)
        probe(url, ProposedName::ForUrl(url, QTime::currentTime()));
}

// The size probe of the detected-file dialog. Its file lies in a private
// temporary folder: a server that announces no size sends the whole body to
// it, and that body is thrown away.
void ScanDownloads::probe(const QString& url, const ProposedName& name)
{
    auto* downloader = new Downloader(this);
    connect(downloader, &Downloader::DownloadProgress, this, [=, this](qint64, qint64 max, const QString&) {
        onProbeSize(downloader, url, name, max);
    });
    connect(downloader, &Downloader::DownloadComplete, this, [=, this](qint64, const QString& file) {
        QFile::remove(file);
        report("strandle-scan: skipped %s: the server announced no size\n", url);
        endProbe(downloader);
    });
    connect(downloader, &Downloader::DownloadError, this, [=, this] {
        report("strandle-scan: skipped %s: the size probe failed\n", url);
        endProbe(downloader);
    });
    const QString file = probeFolder_.filePath(QString::number(++probeCount_));
    downloader->BeginDownload(url, file, 0);
    if (downloader->SaveFiles().size() == 1) {
        report("strandle-scan: skipped %s: not an http or https address\n", url);
        downloader->deleteLater();
        return;
    }
    probes_.insert(downloader);
}

void ScanDownloads::onProbeSize(Downloader* probe, const QString& url, const ProposedName& name, qint64 size)
{
    probe->CancelAllDownload();
    if (size < SmallestOffer)
        report("strandle-scan: skipped %s: smaller than 200 KiB (%s bytes)\n", url, QString::number(size));
    else if (size == lastFileSize_)
        report("strandle-scan: skipped %s: the same size as the file offered last (%s bytes)\n", url, QString::number(size));
    else {
        lastFileSize_ = size;
        enqueue(url, name);
    }
    // Only now: the end of the last probe may finish the run.
    endProbe(probe);
}

void ScanDownloads::endProbe(Downloader* probe)
{
    // The probe is still inside its own event: it goes once that returns.
    probe->disconnect(this);
    probe->deleteLater();
    probes_.remove(probe);
    checkFinished();
}

void ScanDownloads::enqueue(const QString& url, const ProposedName& name)
{
    auto job = std::make_unique<Job>();
    job->url = url;
    job->path = uniquePath(name);
    queued_.push_back(std::move(job));
    startNext();
}

void ScanDownloads::startNext()
{
    while (!stopping_ && !queued_.empty() && running_.size() < MaxRunning) {
        running_.push_back(std::move(queued_.front()));
        queued_.pop_front();
        Job* job = running_.back().get();
        job->transfer = new DownloaderIII(this);
        connect(job->transfer, &DownloaderIII::DownloadComplete, this, [this, job] { onSaved(job); });
        connect(job->transfer, &DownloaderIII::DownloadCancelled, this, [this, job](qint64 bytes, const QString& file) {
            report("strandle-scan: cancelled %s after %s bytes\n", file, QString::number(bytes));
            endJob(job, false);
        });
        connect(job->transfer, &DownloaderIII::DownloadError, this, [this, job](const QString& file, const QString& error) {
            report("strandle-scan: failed %s: %s\n", file, error);
            endJob(job, false);
        });
        job->transfer->BeginDownload(job->url, job->path);
    }
}

void ScanDownloads::onSaved(Job* job)
{
    report("strandle-scan: saved %s (%s bytes)\n", job->path, QString::number(QFileInfo(job->path).size()));
    // The transfer is over: nothing it says from now on concerns the job.
    job->transfer->disconnect(this);
    if (convertTo_.isEmpty())
        endJob(job, true);
    else
        convert(job);
}

// The job keeps its place among the five while it converts, as in the
// program's download list.
void ScanDownloads::convert(Job* job)
{
    job->converter = new AVCCTL(this);
    connect(job->converter, &AVCCTL::Status, this, [this, job](const QString& status) { onConverted(job, status); });
    job->converter->ConvertFLV(convertTo_, job->path, folder_ + QLatin1Char('/'));
}

// "Done" comes whatever the transcoder's end: the download is deleted only
// when the transcoder succeeded and left a file that is not empty.
void ScanDownloads::onConverted(Job* job, const QString& status)
{
    AVCCTL* converter = job->converter;
    const QString target = converter->TargetFile();
    if (status != QLatin1String("Done")) {
        report("strandle-scan: failed to convert %s: %s (the download is kept)\n", job->path, status);
        endJob(job, false);
        return;
    }
    const bool succeeded = !converter->Crashed() && converter->ExitCode() == 0 && QFileInfo(target).size() > 0;
    if (!succeeded) {
        report("strandle-scan: failed to convert %s: the transcoder ended with status %s (the download is kept)\n",
               job->path, QString::number(converter->ExitCode()));
        endJob(job, false);
        return;
    }
    QFile::remove(job->path);
    report("strandle-scan: converted to %s (%s bytes)\n", target, QString::number(QFileInfo(target).size()));
    endJob(job, true);
}

void ScanDownloads::endJob(Job* job, bool succeeded)
{
    if (!succeeded)
        ++failures_;
    job->transfer->disconnect(this);
    job->transfer->deleteLater();
    if (job->converter) {
        job->converter->disconnect(this);
        job->converter->deleteLater();
    }
    const auto found = std::find_if(running_.begin(), running_.end(), [job](const auto& entry) { return entry.get() == job; });
    if (found != running_.end())
        running_.erase(found);
    startNext();
    checkFinished();
}

// The folder + the proposed name, or with " (1)", " (2)"... before the
// extension when that file exists or another transfer of this run has it.
// The name never holds a "/", so the file always lies in the folder.
QString ScanDownloads::uniquePath(const ProposedName& name)
{
    ProposedName named = name;
    // An empty stem would make a hidden file of the extension alone.
    if (named.stem.isEmpty())
        named.stem = QTime::currentTime().toString(QStringLiteral("HHmmss"));
    const QDir folder(folder_);
    QString path = folder.filePath(named.FileName());
    for (int number = 1; QFileInfo::exists(path) || taken_.contains(path); ++number)
        path = folder.filePath(QStringLiteral("%1 (%2).%3").arg(named.stem).arg(number).arg(named.extension));
    taken_.insert(path);
    return path;
}

void ScanDownloads::InputEnded()
{
    inputEnded_ = true;
    checkFinished();
}

void ScanDownloads::StopAll()
{
    stopping_ = true;
    for (const auto& job : queued_)
        report("strandle-scan: not started %s: stopped\n", job->url);
    failures_ += int(queued_.size());
    queued_.clear();
    for (Downloader* probe : probes_.values()) {
        probe->CancelAllDownload();
        endProbe(probe);
    }
    // Each cancel ends its job, which leaves the list. A conversion is
    // ended with its converter, which ends the transcoder.
    while (!running_.empty()) {
        Job* job = running_.front().get();
        if (job->converter) {
            report("strandle-scan: cancelled the conversion of %s (the download is kept)\n", job->path);
            delete job->converter;
            job->converter = nullptr;
            endJob(job, false);
        } else {
            job->transfer->CancelAllDownload();
        }
    }
}

void ScanDownloads::checkFinished()
{
    if ((inputEnded_ || stopping_) && probes_.isEmpty() && queued_.empty() && running_.empty())
        emit Finished();
}

void ScanDownloads::report(const char* format, const QString& first, const QString& second)
{
    std::fprintf(messages_, format, UrlPrinter::PlainString(first).c_str(), UrlPrinter::PlainString(second).c_str());
    std::fflush(messages_);
}
