#include "download/DownloadScheduler.h"

#include "download/DownloadList.h"
#include "download/ProposedName.h"
#include "download/StatusText.h"

#include <QPointer>

DownloadScheduler::DownloadScheduler(DownloadList& list, QObject* parent)
    : QObject(parent)
    , list_(list)
{
}

// The jobs are children: they go with the scheduler, ending their transfers
// and transcoders.
DownloadScheduler::~DownloadScheduler() = default;

void DownloadScheduler::setApplicationDirectory(const QString& Directory)
{
    applicationDirectory_ = Directory;
}

QString DownloadScheduler::StartNew(const JobRequest& request, const QTime& now)
{
    if (shuttingDown_)
        return {};
    // Whoever made the name, it is one file of the folder and holds no
    // control character (a NUL would end the path early, at another file).
    const QString fileName = ProposedName::SafeName(request.fileName);
    DownloadRow row;
    row.Key = DownloadList::NewKey(now);
    row.Name = fileName;
    row.Path = request.folder;
    row.URL = request.URL;
    row.OrignalName = fileName;
    row.ConvertType = request.ConvertType;
    const QString key = list_.AddRow(row);
    const OutputClaim::Existing existing =
        request.replaceExisting ? OutputClaim::Existing::Any : OutputClaim::Existing::None;
    terms_[key] = {request.announcedBytes, {existing, {}}, request.headers, request.kind};
    Begin(key, true);
    return key;
}

// A row whose job still runs is not started twice, whatever its text says
// (a conversion of unknown length reads "Convertting ()").
bool DownloadScheduler::StartRow(const QString& key)
{
    const std::optional<DownloadRow> row = list_.Find(key);
    if (shuttingDown_ || !row || StatusText::IsBusy(row->Status) || ConvertForms(key))
        return false;
    list_.SetName(key, row->OrignalName);
    Begin(key, false);
    return true;
}

void DownloadScheduler::ResumeDownload()
{
    if (shuttingDown_ || ProcessCount_ >= MaxRunning)
        return;
    const QString key = list_.FirstWaiting();
    const std::optional<DownloadRow> row = list_.Find(key);
    if (!row)
        return;
    list_.SetName(key, row->OrignalName);
    emit QueueStarted(row->URL);
    Begin(key, false);
}

// The row is shown as chosen before its status is set, then it takes a slot
// or waits.
void DownloadScheduler::Begin(const QString& key, bool isNew)
{
    emit JobStarted(key, isNew);
    if (!list_.Contains(key) || shuttingDown_)
        return;
    if (ProcessCount_ >= MaxRunning)
        list_.SetStatus(key, StatusText::Waiting());
    else
        Run(key);
}

void DownloadScheduler::Run(const QString& key)
{
    ++ProcessCount_;
    list_.SetStatus(key, StatusText::Connecting());
    const auto terms = terms_.find(key);
    auto* job = new DownloadJob(list_, key, terms == terms_.end() ? JobTerms() : terms->second, this);
    if (!applicationDirectory_.isEmpty())
        job->setApplicationDirectory(applicationDirectory_);
    connect(job, &DownloadJob::Ended, this, &DownloadScheduler::OnEnded);
    connect(job, &DownloadJob::Saved, this, &DownloadScheduler::Saved);
    connect(job, &DownloadJob::Converted, this, &DownloadScheduler::Converted);
    connect(job, &DownloadJob::Failed, this, &DownloadScheduler::Failed);
    connect(job, &DownloadJob::ConversionFailed, this, &DownloadScheduler::ConversionFailed);
    connect(job, &DownloadJob::Cancelled, this, &DownloadScheduler::Cancelled);
    connect(job, &DownloadJob::ConversionCancelled, this, &DownloadScheduler::ConversionCancelled);
    connect(job, &DownloadJob::NotSupported, this, &DownloadScheduler::NotSupported);
    ConvertForms_[key] = job;
    job->Start();
}

// The job is still inside its own handler: it goes once that returns. What
// it leaves for the row's next run is kept while the row is there.
void DownloadScheduler::OnEnded(const QString& key)
{
    const auto found = ConvertForms_.find(key);
    if (found == ConvertForms_.end())
        return;
    if (list_.Contains(key))
        terms_[key] = found->second->Terms();
    else
        terms_.erase(key);
    found->second->deleteLater();
    ConvertForms_.erase(found);
    --ProcessCount_;
    emit JobEnded(key);
    ResumeDownload();
}

bool DownloadScheduler::Stop(const QString& key)
{
    DownloadJob* job = ConvertForms(key);
    if (!job || !job->Stop())
        return false;
    list_.SetStatus(key, StatusText::Cancelled());
    return true;
}

void DownloadScheduler::Delete(const QString& key)
{
    list_.RemoveRow(key);
    terms_.erase(key);
    if (DownloadJob* job = ConvertForms(key))
        job->Stop();
}

void DownloadScheduler::Shutdown()
{
    shuttingDown_ = true;
    std::vector<QString> keys;
    for (const auto& [key, job] : ConvertForms_)
        keys.push_back(key);
    for (const QString& key : keys)
        Stop(key);
}

DownloadJob* DownloadScheduler::ConvertForms(const QString& key) const
{
    const auto found = ConvertForms_.find(key);
    return found == ConvertForms_.end() ? nullptr : found->second;
}

bool DownloadScheduler::Idle() const
{
    return ConvertForms_.empty() && list_.FirstWaiting().isEmpty();
}
