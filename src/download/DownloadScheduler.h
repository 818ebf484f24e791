#pragma once

#include "download/DownloadJob.h"

#include <QObject>
#include <QString>
#include <QTime>

#include <map>

class DownloadList;

// What a user (or strandle-scan) chose for a new job. folder ends in "/".
struct JobRequest {
    QString folder;
    QString fileName;
    QString URL;
    QString ConvertType;
    // The size the probe announced, 0 when unknown.
    qint64 announcedBytes = 0;
    // The user agreed to replace the file already under the name. Without
    // that a job writes only a file it made itself.
    bool replaceExisting = false;
    // The browser's headers for URL; kept with the row's terms, in memory.
    RequestHeaders headers {};
    // A stream's manifest is fetched whole by the transcoder.
    BrowserMedia::Kind kind = BrowserMedia::Kind::File;
};

// The job slots and the queue of the download list: at most five jobs
// download or convert at once, the others wait in row order as
// "Waitting..." and start as slots free. It also carries out the list's
// Start, Stop and Delete commands on a row, and the exit: once Shutdown has
// run no job starts and none runs.
//
// Every handler that lets events run may re-enter it; rows and jobs are
// always found again by key.
class DownloadScheduler : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxRunning = 5;

    explicit DownloadScheduler(DownloadList& list, QObject* parent = nullptr);
    ~DownloadScheduler() override;

    // The folder jobs run the transcoder from; the program's own unless set.
    void setApplicationDirectory(const QString& Directory);

    // A new job: its row is added (under a key of its own, the file name
    // made safe) and started or queued. Returns the row's key; empty once
    // shutting down.
    QString StartNew(const JobRequest& request, const QTime& now);
    // Start command on a row that is not busy: Name back to OrignalName, then
    // a slot or the queue. False when the row is busy, gone, or shutting down.
    bool StartRow(const QString& key);
    // The queue step: starts the first waiting row when a slot is free.
    void ResumeDownload();
    // Stop command: the row's job, downloading or converting, is stopped and
    // the row reads "Cancelled!". False when the row has no running job.
    bool Stop(const QString& key);
    // Delete command: removes the row and stops its job. Files stay on disk.
    void Delete(const QString& key);
    // The exit: no job starts from now on, every job is stopped (transfers
    // cancelled, transcoders ended) and the rows say so.
    void Shutdown();

    int ProcessCount() const { return ProcessCount_; }
    // The running job under key, or null.
    DownloadJob* ConvertForms(const QString& key) const;
    int RunningJobs() const { return int(ConvertForms_.size()); }
    bool ShuttingDown() const { return shuttingDown_; }
    // Nothing runs and nothing waits.
    bool Idle() const;

signals:
    // The row under key took a slot or was queued (Status says which).
    void JobStarted(const QString& key, bool isNew);
    // The job under key freed its slot.
    void JobEnded(const QString& key);
    // The queue step started a waiting row: its URL counts as offered again.
    void QueueStarted(const QString& URL);
    // Relayed from the jobs, for front ends that tell them in words.
    void Saved(const QString& key, const QString& path, qint64 bytes);
    void Converted(const QString& key, const QString& target, qint64 bytes);
    void Failed(const QString& key, const QString& path, const QString& reason);
    void ConversionFailed(const QString& key, const QString& source, const QString& reason);
    void Cancelled(const QString& key, const QString& path, qint64 bytes);
    void ConversionCancelled(const QString& key, const QString& source);
    void NotSupported(const QString& Title, const QString& Text);

private:
    void Begin(const QString& key, bool isNew);
    void Run(const QString& key);
    void OnEnded(const QString& key);

    DownloadList& list_;
    QString applicationDirectory_;
    int ProcessCount_ = 0;
    std::map<QString, DownloadJob*> ConvertForms_;
    // Each row's terms, from its request and then from its last run; a row
    // without any is started on default terms.
    std::map<QString, JobTerms> terms_;
    bool shuttingDown_ = false;
};
