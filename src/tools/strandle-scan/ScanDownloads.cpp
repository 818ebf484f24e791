/*
 * Turns each URL passed to Offer into a size probe held in probes_ and, when offerRule_ accepts
 * the probed size, into a scheduler job under a name that no file and no earlier job of the run
 * uses. The scheduler's signals become one message line each, and every failed or cancelled
 * outcome raises failures_. checkFinished emits Finished only when input has ended or a stop
 * began, no probe is left and the scheduler is idle. It runs after each probe end, job end,
 * InputEnded and StopAll.
 */
#include "ScanDownloads.h"

#include "download/SizeProbe.h"
#include "platform/TerminalText.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

// list_ is declared before scheduler_, so it is built before the scheduler it is handed to. The
// folder is made absolute once, so every job and message uses the same form.
ScanDownloads::ScanDownloads(const QString& folder, const QString& convertTo, FILE* messages)
    : folder_(QDir(folder).absolutePath())
    , convertTo_(convertTo)
    , messages_(messages)
    , scheduler_(list_)
{
    ConnectReports();
}

ScanDownloads::~ScanDownloads() = default;

// Only the four failing or cancelled outcomes call fail, so AllSucceeded stays true through saves
// and conversions; JobEnded rechecks whether the run is over.
void ScanDownloads::ConnectReports()
{
    connect(&scheduler_, &DownloadScheduler::Saved, this, [this](const QString&, const QString& path, qint64 bytes) {
        report("strandle-scan: saved %s (%s bytes)\n", path, QString::number(bytes));
    });
    connect(&scheduler_, &DownloadScheduler::Failed, this, [this](const QString&, const QString& path, const QString& reason) {
        report("strandle-scan: failed %s: %s\n", path, reason);
        fail();
    });
    connect(&scheduler_, &DownloadScheduler::Cancelled, this, [this](const QString&, const QString& path, qint64 bytes) {
        report("strandle-scan: cancelled %s after %s bytes\n", path, QString::number(bytes));
        fail();
    });
    connect(&scheduler_, &DownloadScheduler::Converted, this, [this](const QString&, const QString& target, qint64 bytes) {
        report("strandle-scan: converted to %s (%s bytes)\n", target, QString::number(bytes));
    });
    connect(&scheduler_, &DownloadScheduler::ConversionFailed, this,
            [this](const QString&, const QString& source, const QString& reason) {
                report("strandle-scan: failed to convert %s: %s (the download is kept)\n", source, reason);
                fail();
            });
    connect(&scheduler_, &DownloadScheduler::ConversionCancelled, this, [this](const QString&, const QString& source) {
        report("strandle-scan: cancelled the conversion of %s (the download is kept)\n", source);
        fail();
    });
    connect(&scheduler_, &DownloadScheduler::JobEnded, this, &ScanDownloads::checkFinished);
}

bool ScanDownloads::Prepare()
{
    // mkpath also succeeds on an existing folder, so the writability check is what catches one
    // that exists but is read-only.
    if (!QDir().mkpath(folder_) || !QFileInfo(folder_).isWritable()) {
        report("strandle-scan: cannot save into %s\n", folder_);
        return false;
    }
    return true;
}

void ScanDownloads::Offer(const QString& url)
{
    // After StopAll a new URL is dropped without a message. The name is proposed from the arrival
    // time, not from when the probe answers.
    if (stopping_)
        return;
    const ProposedName name = ProposedName::ForUrl(url, QTime::currentTime());
    auto* probe = new SizeProbe(this);
    connect(probe, &SizeProbe::Answered, this, [=, this](qint64 size) { onProbeSize(probe, url, name, size); });
    connect(probe, &SizeProbe::Failed, this, [=, this](const QString& reason) {
        report("strandle-scan: skipped %s: %s\n", url, reason);
        endProbe(probe);
    });
    probes_.insert(probe);
    probe->Begin(url);
}

void ScanDownloads::onProbeSize(SizeProbe* probe, const QString& url, const ProposedName& name, qint64 size)
{
    switch (offerRule_.Consider(size)) {
    case OfferRule::Verdict::TooSmall:
        report("strandle-scan: skipped %s: smaller than 200 KiB (%s bytes)\n", url, QString::number(size));
        break;
    case OfferRule::Verdict::SameAsLast:
        report("strandle-scan: skipped %s: the same size as the file offered last (%s bytes)\n", url, QString::number(size));
        break;
    case OfferRule::Verdict::Offer: {
        const QString path = uniquePath(name);
        // Only the file name of the reserved path is passed, with the folder as a slash-ended
        // prefix, together with the probed size.
        scheduler_.StartNew({folder_ + QLatin1Char('/'), QFileInfo(path).fileName(), url, convertTypeFor(name), size},
                            QTime::currentTime());
        break;
    }
    }
    // Only now: the end of the last probe may finish the run.
    endProbe(probe);
}

void ScanDownloads::endProbe(SizeProbe* probe)
{
    // Disconnecting first keeps a late Answered or Failed from a cancelled probe from reaching
    // this object again. deleteLater lets this run inside the probe's own signal.
    probe->disconnect(this);
    probe->deleteLater();
    probes_.remove(probe);
    checkFinished();
}

// The folder + the proposed name, or with " (1)", " (2)"... before the
// extension when that name is taken: by a file, by a link (even one that
// leads nowhere), or by another transfer of this run. The name never holds
// a "/", so the file always lies in the folder.
QString ScanDownloads::uniquePath(const ProposedName& name)
{
    ProposedName named = name;
    // An empty stem would make a hidden file of the extension alone.
    if (named.stem.isEmpty())
        named.stem = QTime::currentTime().toString(QStringLiteral("HHmmss"));
    const QDir folder(folder_);
    QString path = folder.filePath(named.FileName());
    const auto taken = [this](const QString& candidate) {
        const QFileInfo file(candidate);
        return file.exists() || file.isSymLink() || taken_.contains(candidate);
    };
    // When clip.mp4 is taken, this tries clip (1).mp4 and then clip (2).mp4 until a free name
    // appears.
    for (int number = 1; taken(path); ++number)
        path = folder.filePath(QStringLiteral("%1 (%2).%3").arg(named.stem).arg(number).arg(named.extension));
    // Reserving the path here keeps two offers with the same name, probed before either file
    // exists, from sharing one path.
    taken_.insert(path);
    return path;
}

// The format a job converts to; the no-conversion entry keeps the file as
// it is, as the offer window's first entry does.
QString ScanDownloads::convertTypeFor(const ProposedName& name) const
{
    if (!convertTo_.isEmpty())
        return convertTo_;
    return QStringLiteral("Original Format(No Conversion)(*.%1)").arg(name.extension);
}

void ScanDownloads::fail()
{
    ++failures_;
}

void ScanDownloads::InputEnded()
{
    inputEnded_ = true;
    checkFinished();
}

void ScanDownloads::StopAll()
{
    stopping_ = true;
    // Waiting jobs are removed before Shutdown and each counts as a failure. The loop reads
    // FirstWaiting again after every removal.
    for (QString key = list_.FirstWaiting(); !key.isEmpty(); key = list_.FirstWaiting()) {
        report("strandle-scan: not started %s: stopped\n", list_.Find(key)->URL);
        fail();
        list_.RemoveRow(key);
    }
    // values() copies the set, since endProbe removes each probe from probes_ during the loop.
    for (SizeProbe* probe : probes_.values()) {
        probe->Cancel();
        endProbe(probe);
    }
    scheduler_.Shutdown();
    checkFinished();
}

void ScanDownloads::checkFinished()
{
    if ((inputEnded_ || stopping_) && probes_.isEmpty() && scheduler_.Idle())
        emit Finished();
}

void ScanDownloads::report(const char* format, const QString& first, const QString& second)
{
    // Both texts pass through TerminalText::Escaped. The second defaults to empty for formats with
    // one %s, and the flush shows each line at once.
    std::fprintf(messages_, format, TerminalText::Escaped(first).toUtf8().constData(),
                 TerminalText::Escaped(second).toUtf8().constData());
    std::fflush(messages_);
}
