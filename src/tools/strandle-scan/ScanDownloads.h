#pragma once

#include "download/ProposedName.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <deque>
#include <memory>

class Downloader;
class DownloaderIII;

// strandle-scan --download: every URL handed off is probed for its size and,
// when the detected-file dialog would offer it, saved into one folder under
// the name the dialog would propose, at most five at once and the rest in
// order. One line per saved, failed or skipped file goes to the message
// stream.
class ScanDownloads : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxRunning = 5;
    // Smaller files are not offered.
    static constexpr qint64 SmallestOffer = 204800;

    ScanDownloads(const QString& folder, FILE* messages);
    ~ScanDownloads() override;

    // Creates the folder when missing; false with a message when it cannot.
    bool Prepare();

    // A URL the hand-off accepted.
    void Offer(const QString& url);

    // No more URLs will come: Finished follows once nothing runs.
    void InputEnded();

    // Cancels every probe and transfer; the parts received stay on disk.
    void StopAll();

    // Whether every transfer that was started has saved its whole file.
    bool AllSucceeded() const { return failures_ == 0; }

signals:
    void Finished();

private:
    struct Job {
        QString url;
        QString path;
        DownloaderIII* transfer = nullptr;
    };

    void probe(const QString& url, const ProposedName& name);
    void onProbeSize(Downloader* probe, const QString& url, const ProposedName& name, qint64 size);
    void endProbe(Downloader* probe);
    void enqueue(const QString& url, const ProposedName& name);
    void startNext();
    void endJob(Job* job, bool saved);
    QString uniquePath(const ProposedName& name);
    void checkFinished();
    void report(const char* format, const QString& first, const QString& second = QString());

    QString folder_;
    FILE* messages_;
    QTemporaryDir probeFolder_;
    qint64 lastFileSize_ = 0;
    QSet<Downloader*> probes_;
    quint64 probeCount_ = 0;
    std::deque<std::unique_ptr<Job>> queued_;
    std::deque<std::unique_ptr<Job>> running_;
    QSet<QString> taken_;
    int failures_ = 0;
    bool inputEnded_ = false;
    bool stopping_ = false;
};
