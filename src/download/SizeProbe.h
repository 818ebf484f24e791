#pragma once

#include "download/Downloader.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

// Asks a server for the size of a detected file before it is offered. The
// probe asks for the size and nothing else: its transfer ends as soon as the
// answer's head is in, whatever it says, so that no body is taken in (a
// server that announces no size may be a radio station whose body never
// ends). Its save-file name still lies in a private temporary folder, never
// in the current one. A probe that has not answered within a minute gives
// up. Exactly one of Answered and Failed comes, after Begin has returned.
class SizeProbe : public QObject {
    Q_OBJECT

public:
    static constexpr int AnswerLimitMs = 60000;

    explicit SizeProbe(QObject* parent = nullptr);
    ~SizeProbe() override;

    // The probe sends the browser's headers, as the download will: a server
    // that wants them answers the probe as it answers the download.
    void Begin(const QString& URL, const RequestHeaders& headers = {});
    // Stops the probe; nothing more is reported.
    void Cancel();

    void SetAnswerLimit(int milliseconds) { limit_.setInterval(milliseconds); }
    Downloader& Downloader1() { return Downloader1_; }

signals:
    void Answered(qint64 MaxBytes);
    // reason in words: "the server announced no size", "the size probe
    // failed", "no answer within a minute", or why the address cannot be
    // fetched, as the reader words it ("The address has no host", ...).
    void Failed(const QString& reason);

private:
    void End();
    void Fail(const QString& reason);

    QTemporaryDir folder_;
    Downloader Downloader1_;
    QTimer limit_;
    bool ended_ = false;
};
