#include "download/SizeProbe.h"

#include <QFile>

SizeProbe::SizeProbe(QObject* parent)
    : QObject(parent)
{
    limit_.setSingleShot(true);
    limit_.setInterval(AnswerLimitMs);
    connect(&limit_, &QTimer::timeout, this, [this] { Fail(QStringLiteral("no answer within a minute")); });
    connect(&Downloader1_, &Downloader::DownloadProgress, this, [this](qint64, qint64 MaxBytes, const QString&) {
        if (ended_)
            return;
        End();
        // Reported from the event loop: a receiver may delete this probe,
        // which must not happen inside the downloader's own event.
        QMetaObject::invokeMethod(this, [this, MaxBytes] { emit Answered(MaxBytes); }, Qt::QueuedConnection);
    });
    // Every notification of the probe's read carries the announced size, and
    // the first one comes, without any of the body, once the answer's head is
    // in. A size ends the probe through DownloadProgress; without one it ends
    // here, before the body is handed over.
    connect(&Downloader1_.Reader(), &UrlReader::UrlReadProgress, this, [this](const UrlReadState& state) {
        if (state.BytesMax == 0)
            Fail(QStringLiteral("the server announced no size"));
    });
    connect(&Downloader1_, &Downloader::DownloadComplete, this, [this](qint64, const QString& SaveFile) {
        QFile::remove(SaveFile);
        Fail(QStringLiteral("the server announced no size"));
    });
    connect(&Downloader1_, &Downloader::DownloadError, this,
            [this] { Fail(QStringLiteral("the size probe failed")); });
}

SizeProbe::~SizeProbe()
{
    Downloader1_.disconnect(this);
    Downloader1_.Reader().disconnect(this);
    Downloader1_.CancelAllDownload();
}

void SizeProbe::Begin(const QString& URL, const RequestHeaders& headers)
{
    if (!folder_.isValid()) {
        Fail(QStringLiteral("the size probe has no temporary folder: %1").arg(folder_.errorString()));
        return;
    }
    QString refusal;
    Downloader1_.BeginDownload(URL, folder_.filePath(QStringLiteral("temp")), 0, 0, &refusal, headers);
    if (Downloader1_.SaveFiles().size() == 1) {
        Fail(refusal);
        return;
    }
    limit_.start();
}

void SizeProbe::Cancel()
{
    End();
}

void SizeProbe::End()
{
    ended_ = true;
    limit_.stop();
    Downloader1_.CancelAllDownload();
}

void SizeProbe::Fail(const QString& reason)
{
    if (ended_)
        return;
    End();
    QMetaObject::invokeMethod(this, [this, reason] { emit Failed(reason); }, Qt::QueuedConnection);
}
