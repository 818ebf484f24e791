/*
 * Locates the program's folder and chooses the default save folder from it.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

QString AppPath()
{
    QString path = QCoreApplication::applicationDirPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString DefaultSaveFolder(const QString& appPath)
{
    const QFileInfo beside(appPath + QStringLiteral("Download"));
    // A file, not a folder, named Download makes this false and sends saves to the download
    // location.
    const bool usable = beside.exists() ? beside.isDir() && beside.isWritable() : QFileInfo(appPath).isWritable();
    if (usable)
        return beside.filePath();
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QStringLiteral("/Strandle");
}

} // namespace AppPaths
