#include "download/OutputFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileStamp StampOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size,
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// Why the file at path could not be opened: what is there in its place when
// something is.
QString OpenRefusal(const QString& path, int error)
{
    const QString file = QFileInfo(path).fileName();
    struct stat status {};
    const bool there = ::lstat(QFile::encodeName(path).constData(), &status) == 0;
    if ((error == EEXIST || error == ELOOP) && there && S_ISLNK(status.st_mode))
        return QStringLiteral("%1 is a symbolic link, which a download never follows").arg(file);
    if (error == EEXIST)
        return QStringLiteral("%1 already exists and is not this download's file").arg(file);
    return SystemError(error);
}

} // namespace

// The file is made exclusively, which also refuses a link of any kind under
// the name. Only when the claim allows a file that is there is it opened as
// it is, still without following a link, and then checked to be a regular
// file and, for an own claim, the file as the job left it.
std::unique_ptr<OutputFile> OutputFile::Open(const QString& path, const OutputClaim& claim, QString& error)
{
    const QByteArray name = QFile::encodeName(path);
    // The system would take the name only up to the NUL: another file.
    if (name.isEmpty() || name.contains('\0')) {
        error = QStringLiteral("The file name is empty or holds a NUL character");
        return nullptr;
    }
    constexpr int Flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    int descriptor = ::open(name.constData(), Flags | O_CREAT | O_EXCL, 0666);
    const bool created = descriptor >= 0;
    // Whatever else is under the name (a FIFO, a terminal) must neither hold
    // the open up nor become the program's terminal; it is refused below.
    if (!created && errno == EEXIST && claim.existing != OutputClaim::Existing::None)
        descriptor = ::open(name.constData(), Flags | O_NONBLOCK);
    if (descriptor < 0) {
        error = OpenRefusal(path, errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        error = SystemError(errno);
    else if (!S_ISREG(status.st_mode))
        error = QStringLiteral("%1 is not a regular file").arg(QFileInfo(path).fileName());
    else if (!created && claim.existing == OutputClaim::Existing::Own && StampOf(status) != claim.own)
        error = OpenRefusal(path, EEXIST);
    else if (!created && ::fcntl(descriptor, F_SETFL, 0) != 0)
        error = SystemError(errno);
    if (!error.isEmpty()) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(path, descriptor, status.st_dev, status.st_ino, created));
}

OutputFile::OutputFile(const QString& path, int descriptor, dev_t device, ino_t inode, bool created)
    : path_(path)
    , descriptor_(descriptor)
    , device_(device)
    , inode_(inode)
    , created_(created)
{
}

OutputFile::~OutputFile()
{
    Close();
}

// A write cut short (the disk filled up) tells no reason: the rest is
// written again, which fails with one.
QString OutputFile::Write(const char* data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t step = ::write(descriptor_, data + done, size_t(size - done));
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return SystemError(errno);
        if (step == 0)
            return SystemError(ENOSPC);
        done += step;
    }
    return {};
}

QString OutputFile::Resize(qint64 size)
{
    return ::ftruncate(descriptor_, off_t(size)) == 0 ? QString() : SystemError(errno);
}

QString OutputFile::Close()
{
    if (descriptor_ < 0)
        return {};
    struct stat status {};
    if (::fstat(descriptor_, &status) == 0 && status.st_nlink > 0 && Named())
        left_ = StampOf(status);
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    // After EINTR the descriptor is gone all the same, and nothing was lost.
    return result != 0 && errno != EINTR ? SystemError(errno) : QString();
}

// The open file tells whether it still has a name and how long it is; the
// name then tells whether it still leads to this file. Deleting the folder
// deletes the file; moving it or the folder leaves it without its name.
QString OutputFile::CloseSaved(qint64 size)
{
    struct stat status {};
    const int error = ::fstat(descriptor_, &status) == 0 ? 0 : errno;
    const bool named = Named();
    const QString closing = Close();
    if (error != 0)
        return SystemError(error);
    if (!closing.isEmpty())
        return closing;
    if (status.st_nlink == 0)
        return QStringLiteral("The file was deleted while it was written");
    if (!named)
        return QStringLiteral("The file was moved or replaced while it was written");
    if (status.st_size != size)
        return QStringLiteral("The file holds %1 bytes instead of the %2 written").arg(status.st_size).arg(size);
    return {};
}

void OutputFile::Remove()
{
    if (Named())
        ::unlink(QFile::encodeName(path_).constData());
    Close();
}

// While the file is open its inode number is not given to another file, so
// the number alone tells whether the name leads to it.
bool OutputFile::Named() const
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path_).constData(), &status) == 0 && status.st_dev == device_
        && status.st_ino == inode_;
}
