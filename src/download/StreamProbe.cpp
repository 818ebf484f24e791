/*
 * Runs the transcoder in probe mode and turns its exit into exactly one Answered or Failed. Begin
 * starts the process and the time limit. Output goes to a StreamReport as it is read. Finished,
 * Fail and Cancel all set ended_ and call Stop, and each acts only while ended_ is false, so only
 * the first outcome is reported.
 */
#include "download/StreamProbe.h"

#include "convert/AVC.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>

StreamProbe::StreamProbe(QObject* parent)
    : QObject(parent)
{
    limit_.setSingleShot(true);
    limit_.setInterval(AnswerLimitMs);
    connect(&limit_, &QTimer::timeout, this, [this] { Fail(QStringLiteral("no answer within a minute")); });
}

StreamProbe::~StreamProbe()
{
    limit_.stop();
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished();
    }
}

void StreamProbe::Begin(const QString& URL, const RequestHeaders& headers)
{
    // A second Begin, or one after the probe ended, does nothing.
    if (process_ || ended_)
        return;
    const QString program = AVC::TranscoderPath(applicationDirectory_);
    if (!QFileInfo(program).isFile()) {
        Fail(QStringLiteral("Unable to locate ") + AVC::TranscoderName);
        return;
    }
    process_ = std::make_unique<QProcess>();
    // Errors and progress are read from one merged channel. With stdin on the null device, the
    // child gets end of input at once.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardInputFile(QProcess::nullDevice());
    connect(process_.get(), &QProcess::readyRead, this, [this] { report_.Feed(process_->readAll()); });
    // Reported from the event loop, never from inside QProcess's own signal.
    connect(process_.get(), &QProcess::finished, this, &StreamProbe::Finished, Qt::QueuedConnection);
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other process errors are left to finished, which reports them through the exit status.
        if (error == QProcess::FailedToStart)
            Fail(QStringLiteral("Unable to start the transcoder: ") + process_->errorString());
    });
    // The limit covers starting the process as well as its run.
    limit_.start();
    process_->start(program, StreamAdapter::ProbeArguments(URL, headers), QIODevice::ReadOnly);
}

void StreamProbe::Cancel()
{
    ended_ = true;
    Stop();
}

void StreamProbe::Finished()
{
    // A finished call that arrives after Fail or Cancel reports nothing.
    if (ended_ || !process_)
        return;
    // Output not yet read is fed before Finish, so the last lines count.
    report_.Feed(process_->readAll());
    report_.Finish();
    const bool succeeded = process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
    const QString problem = report_.Problem();
    const int status = process_->exitCode();
    if (!succeeded) {
        Fail(!problem.isEmpty() ? problem : QStringLiteral("the transcoder ended with status %1").arg(status));
        return;
    }
    ended_ = true;
    Stop();
    // Emitted directly, since Finished already runs from the event loop through its queued
    // connection. The duration is 0 when no length line came.
    emit Answered(report_.Duration());
}

// Also reached from inside Begin: the failure is reported once Begin has
// returned, from the event loop.
void StreamProbe::Fail(const QString& reason)
{
    if (ended_)
        return;
    ended_ = true;
    Stop();
    QMetaObject::invokeMethod(this, [this, reason] { emit Failed(reason); }, Qt::QueuedConnection);
}

// The transcoder is ended at once; its QProcess goes from the event loop,
// since this may run inside one of its signals.
void StreamProbe::Stop()
{
    limit_.stop();
    if (!process_)
        return;
    // Disconnected before the kill, so the child's end is not reported again through Finished.
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished();
    }
    process_.release()->deleteLater();
}
