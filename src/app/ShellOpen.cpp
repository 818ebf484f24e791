/*
 * Only valid http, https and local file: URLs are passed through as they are; any other text is
 * treated as a local path.
 */
#include "app/ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>

QUrl ShellOpenUrl(const QString& target)
{
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return url;
    if (url.isValid() && scheme == QLatin1String("file") && url.isLocalFile())
        return url;
    // For example "clip.flv", or "mailto:x" with its unaccepted scheme, becomes a file: URL under
    // the current folder.
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

void ShellOpen(const QString& target)
{
    if (!target.isEmpty())
        QDesktopServices::openUrl(ShellOpenUrl(target));
}
