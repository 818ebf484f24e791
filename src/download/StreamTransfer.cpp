#include "download/StreamTransfer.h"

#include "convert/AVC.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StreamTransfer::StreamTransfer(QObject* parent)
    : QObject(parent)
{
}

StreamTransfer::~StreamTransfer()
{
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished();
    }
    CloseOutput(false);
}

void StreamTransfer::Begin(const QString& URL, const RequestHeaders& headers, const QString& Filename,
                           const OutputClaim& claim)
{
    if (process_)
        return;
    path_ = Filename;
    output_.reset();
    written_ = 0;
    report_ = {};
    const QString program = AVC::TranscoderPath(applicationDirectory_);
    if (!QFileInfo(program).isFile()) {
        FailLater(QStringLiteral("Unable to locate ") + AVC::TranscoderName);
        return;
    }
    QString error;
    if (!OpenOutput(Filename, claim, error)) {
        FailLater(error);
        return;
    }
    StartTranscoder(program, URL, headers);
}

// The claim is settled by opening the file as a download does. The
// transcoder then gets a descriptor of that file, reopened without following
// a link; that both lead to one file is checked when the file is closed.
bool StreamTransfer::OpenOutput(const QString& Filename, const OutputClaim& claim, QString& error)
{
    file_ = OutputFile::Open(Filename, claim, error);
    if (!file_)
        return false;
    descriptor_ = ::open(QFile::encodeName(Filename).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (descriptor_ < 0) {
        error = QString::fromLocal8Bit(strerror(errno));
        CloseOutput(false);
        return false;
    }
    return true;
}

// The descriptor reaches the transcoder, and through it ffmpeg, which opens
// it by its /proc name: that is the open file itself, not a name in the
// folder. It is kept from every other child of the program.
void StreamTransfer::StartTranscoder(const QString& program, const QString& URL, const RequestHeaders& headers)
{
    const int descriptor = descriptor_;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setChildProcessModifier([descriptor] { ::fcntl(descriptor, F_SETFD, 0); });
    connect(process_.get(), &QProcess::readyRead, this, &StreamTransfer::ReadOutput);
    connect(process_.get(), &QProcess::finished, this, &StreamTransfer::Finished, Qt::QueuedConnection);
    connect(
        process_.get(), &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart && process_ && process_->state() == QProcess::NotRunning) {
                const QString reason = QStringLiteral("Unable to start the transcoder: ") + process_->errorString();
                EndProcess();
                CloseOutput(false);
                emit Error(path_, reason);
            }
        },
        Qt::QueuedConnection);
    const QString destination = QStringLiteral("/proc/self/fd/%1").arg(descriptor);
    process_->start(program, StreamAdapter::FetchArguments(URL, headers, destination), QIODevice::ReadOnly);
}

void StreamTransfer::ReadOutput()
{
    if (!process_ || !report_.Feed(process_->readAll()))
        return;
    written_ = SizeNow();
    emit Progress(written_, report_.Percent());
}

// Saved only when the transcoder succeeded and the file is whole under its
// name and holds something.
void StreamTransfer::Finished()
{
    if (!process_)
        return;
    report_.Feed(process_->readAll());
    report_.Finish();
    const bool crashed = process_->exitStatus() == QProcess::CrashExit;
    const int status = process_->exitCode();
    written_ = SizeNow();
    EndProcess();
    QString reason = report_.Problem();
    if (crashed)
        reason = QStringLiteral("the transcoder was ended");
    else if (status != 0 && reason.isEmpty())
        reason = QStringLiteral("the transcoder ended with status %1").arg(status);
    else if (status == 0)
        reason = CloseOutput(true);
    if (reason.isEmpty() && written_ == 0)
        reason = QStringLiteral("the stream brought no media");
    CloseOutput(false);
    if (reason.isEmpty())
        emit Complete(written_, path_);
    else
        emit Error(path_, reason);
}

bool StreamTransfer::Cancel()
{
    if (!process_)
        return false;
    process_->disconnect(this);
    process_->terminate();
    if (!process_->waitForFinished(StopGraceMs)) {
        process_->kill();
        process_->waitForFinished();
    }
    written_ = SizeNow();
    EndProcess();
    CloseOutput(false);
    emit Cancelled(written_, path_);
    return true;
}

// Closes both ends of the file; with saved, checks that it is whole under
// its name and is the file the transcoder wrote. The reason when it is not.
QString StreamTransfer::CloseOutput(bool saved)
{
    struct stat written {};
    const bool known = descriptor_ >= 0 && ::fstat(descriptor_, &written) == 0;
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    if (!file_)
        return {};
    QString reason = saved ? file_->CloseSaved(written_) : file_->Close();
    output_ = file_->Left();
    file_.reset();
    if (saved && reason.isEmpty() && (!known || output_->device != written.st_dev || output_->inode != written.st_ino))
        reason = QStringLiteral("The file was moved or replaced while it was written");
    return reason;
}

void StreamTransfer::FailLater(const QString& reason)
{
    const QString path = path_;
    QMetaObject::invokeMethod(
        this, [this, reason, path] { emit Error(path, reason); }, Qt::QueuedConnection);
}

// The QProcess may be inside one of its own signals: it goes from the event
// loop.
void StreamTransfer::EndProcess()
{
    if (!process_)
        return;
    process_->disconnect(this);
    process_.release()->deleteLater();
}

qint64 StreamTransfer::SizeNow() const
{
    struct stat status {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0)
        return written_;
    return status.st_size;
}
