#pragma once

#include "download/ProposedName.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <deque>
#include <memory>

class AVCCTL;
class Downloader;
class DownloaderIII;

// strandle-scan --download: every URL handed off is probed for its size and,
// when the detected-file dialog would offer it, saved into one folder under
// the name the dialog would propose, at most five at once and the rest in
// order. With a format name each saved file is then converted into the same
// folder, and the download is deleted once the conversion has succeeded. One
// line per saved, converted, failed or skipped file goes to the message
// stream.
class ScanDownloads : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxRunning = 5;
    // Smaller files are not offered.
    static constexpr qint64 SmallestOffer = 204800;

    // convertTo: the converter's format name, or empty for no conversion.
    ScanDownloads(const QString& folder, const QString& convertTo, FILE* messages);
    ~ScanDownloads() override;

    // Creates the folder when missing; false with a message when it cannot.
    bool Prepare();

    // A URL the hand-off accepted.
    void Offer(const QString& url);

    // No more URLs will come: Finished follows once nothing runs.
    void InputEnded();

    // Cancels every probe and transfer; the parts received stay on disk.
    void StopAll();

    // Whether every transfer that was started has saved its whole file (and
    // converted it, when asked).
    bool AllSucceeded() const { return failures_ == 0; }

signals:
    void Finished();

private:
    struct Job {
        QString url;
        QString path;
        DownloaderIII* transfer = nullptr;
        AVCCTL* converter = nullptr;
    };

    void probe(const QString& url, const ProposedName& name);
    void onProbeSize(Downloader* probe, const QString& url, const ProposedName& name, qint64 size);
    void endProbe(Downloader* probe);
    void enqueue(const QString& url, const ProposedName& name);
    void startNext();
    void onSaved(Job* job);
    void convert(Job* job);
    void onConverted(Job* job, const QString& status);
    void endJob(Job* job, bool succeeded);
    QString uniquePath(const ProposedName& name);
    void checkFinished();
    void report(const char* format, const QString& first, const QString& second = QString());

    QString folder_;
    QString convertTo_;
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
