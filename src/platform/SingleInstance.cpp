/*
 * Holds a lock file in the user's runtime folder: Acquire() tries it once, and RuntimeFolder()
 * falls back to a per-user folder under /tmp.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

SingleInstance::SingleInstance()
    : lock_(RuntimeFolder() + QStringLiteral("/strandle.lock"))
{
}

bool SingleInstance::Acquire()
{
    // A timeout of 0 tries once and returns at once.
    return lock_.tryLock(0);
}

QString SingleInstance::RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    // Made private to the user: nobody else may place or remove the lock.
    const QString folder = QStringLiteral("/tmp/strandle-%1").arg(getuid());
    QDir().mkpath(folder);
    // Applied even when the folder already existed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}
