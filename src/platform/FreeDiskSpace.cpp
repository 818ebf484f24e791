/*
 * Reports free gigabytes for a path by walking up to its nearest existing ancestor and asking
 * QStorageInfo about that folder's file system. Each failure along the way yields 0.
 */
#include "platform/FreeDiskSpace.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

QString NearestExistingAncestor(const QString& path)
{
    QString candidate = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(candidate)) {
        const QString parent = QFileInfo(candidate).path();
        // At the root, a path's parent equals itself. If even the root does not exist, the walk
        // ends with an empty result.
        if (parent == candidate)
            return {};
        candidate = parent;
    }
    return candidate;
}

} // namespace

double GetFreeDiskSpaceGB(const QString& path)
{
    if (path.isEmpty())
        return 0;
    const QString existing = NearestExistingAncestor(path);
    if (existing.isEmpty())
        return 0;
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady())
        return 0;
    return static_cast<double>(storage.bytesAvailable()) / 1024.0 / 1024.0 / 1024.0;
}
