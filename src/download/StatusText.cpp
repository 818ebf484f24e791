#include "download/StatusText.h"

#include <QLocale>

namespace StatusText {

QString Connecting()
{
    return QStringLiteral("Connectting...");
}

QString Waiting()
{
    return QStringLiteral("Waitting...");
}

QString Downloading(qint64 maxBytes, int percent)
{
    return QStringLiteral("Downloading %1MB(%2%)").arg(Rounded(Megabytes(maxBytes))).arg(percent);
}

QString Downloaded(qint64 bytes)
{
    return QStringLiteral("Finished!  %1MB").arg(Rounded(Megabytes(bytes)));
}

QString Converting(const QString& percent)
{
    return QStringLiteral("Convertting (%1)").arg(percent);
}

QString Converted(qint64 bytes)
{
    return QStringLiteral("Finished! %1MB").arg(Rounded(Megabytes(bytes)));
}

QString Cancelled()
{
    return QStringLiteral("Cancelled!");
}

// A reason can quote an address from the network. Whatever it says, the row
// must not read as busy ("%") or waiting ("Waitting"), nor hold line breaks.
QString Failed(const QString& reason)
{
    QString plain;
    for (const QChar character : reason)
        if (character != QLatin1Char('%') && character.isPrint())
            plain += character;
    plain.replace(QLatin1String("Waitting"), QLatin1String("Waiting"));
    return QStringLiteral("Failed! ") + plain;
}

bool IsBusy(const QString& status)
{
    return status.contains(QLatin1Char('%')) || status.trimmed().isEmpty();
}

bool IsWaiting(const QString& status)
{
    return status.contains(QLatin1String("Waitting"));
}

bool IsCancelled(const QString& status)
{
    return status == Cancelled();
}

bool IsQueuedOrTransferring(const QString& status)
{
    return status.contains(QLatin1String("Waitting...")) || status.contains(QLatin1Char('%'));
}

double Megabytes(qint64 bytes)
{
    return double(bytes) / 1024 / 1024;
}

double Gigabytes(qint64 bytes)
{
    return Megabytes(bytes) / 1024;
}

QString Rounded(double value)
{
    return QString::number(value, 'f', 2);
}

// The shortest text that reads back as the value, as a number is written
// when it is not formatted, then cut.
QString Cut(double value)
{
    const QString full = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = full.indexOf(QLatin1Char('.'));
    return point < 0 ? full : full.left(point + 3);
}

} // namespace StatusText
