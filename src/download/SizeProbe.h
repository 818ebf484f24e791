#pragma once

#include "download/Downloader.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

// Asks a server for the size of a detected file before it is offered. The
// probe's transfer is stopped as soon as the size is known; what a server
// sends that announces no size goes into a private temporary folder, never
// into the current one, and is thrown away. A probe that has not answered
// within a minute gives up. Exactly one of Answered and Failed comes, after
// Begin has returned.
class SizeProbe : public QObject {
    Q_OBJECT

public:
    static constexpr int AnswerLimitMs = 60000;

    explicit SizeProbe(QObject* parent = nullptr);
    ~SizeProbe() override;

    void Begin(const QString& URL);
    // Stops the probe; nothing more is reported.
    void Cancel();

    void SetAnswerLimit(int milliseconds) { limit_.setInterval(milliseconds); }
    Downloader& Downloader1() { return Downloader1_; }

signals:
    void Answered(qint64 MaxBytes);
    // reason in words: "the server announced no size", "the size probe
    // failed: ...", "not an http or https address", "no answer within a minute".
    void Failed(const QString& reason);

private:
    void End();
    void Fail(const QString& reason);

    QTemporaryDir folder_;
    Downloader Downloader1_;
    QTimer limit_;
    bool ended_ = false;
};
