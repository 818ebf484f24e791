#pragma once

#include "download/DownloadList.h"
#include "download/DownloadScheduler.h"
#include "download/OfferRule.h"
#include "download/ProposedName.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <cstdio>

class SizeProbe;

// strandle-scan --download: every URL handed off is probed for its size and,
// when the program would offer it, saved into one folder under the name the
// program would propose, through the same job list, slots and queue as the
// program's download list. With a format name each saved file is then
// converted into the same folder, and the download is deleted once the
// conversion has succeeded. One line per saved, converted, failed or skipped
// file goes to the message stream.
class ScanDownloads : public QObject {
    Q_OBJECT

public:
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
    void ConnectReports();
    void onProbeSize(SizeProbe* probe, const QString& url, const ProposedName& name, qint64 size);
    void endProbe(SizeProbe* probe);
    QString uniquePath(const ProposedName& name);
    QString convertTypeFor(const ProposedName& name) const;
    void fail();
    void checkFinished();
    void report(const char* format, const QString& first, const QString& second = QString());

    QString folder_;
    QString convertTo_;
    FILE* messages_;
    DownloadList list_;
    DownloadScheduler scheduler_;
    OfferRule offerRule_;
    QSet<SizeProbe*> probes_;
    QSet<QString> taken_;
    int failures_ = 0;
    bool inputEnded_ = false;
    bool stopping_ = false;
};
