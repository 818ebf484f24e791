#pragma once

#include "download/OutputFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// Writes the file of one transfer on a thread of its own, so that the thread
// that receives the data never waits on the disk (a write may wait there
// behind the kernel's write-back of the same file). It is made on the
// receiving thread around the opened file and then moved to the writer's
// thread; every call after that comes from there, in the order the calls
// were queued, except Abandon.
class FileWriter : public QObject {
    Q_OBJECT

public:
    // How the file is left once the transfer is over.
    enum class End {
        // The whole body arrived: the file holds exactly the bytes written,
        // even none, and it is an error when the file is no longer whole
        // under its name (deleted, moved or replaced meanwhile).
        Completed,
        // Stopped on purpose: the file holds exactly the bytes written; a file
        // that was there before and received nothing is left as it was.
        Kept,
        // Failed: as Kept, except that a file this transfer created and never
        // wrote to is removed.
        Failed,
    };

    explicit FileWriter(std::unique_ptr<OutputFile> file);
    ~FileWriter() override;

    // Appends the bytes. After a failed write, once finished or abandoned,
    // nothing more is written.
    void Write(const QByteArray& bytes);
    // Leaves the file as end says and closes it; the reason when a write,
    // the final resize or the final check failed, empty otherwise. Only the
    // first call acts; a later one returns its result. Finished tells the
    // same.
    QString Finish(End end);
    // From any thread: the writes still queued are skipped.
    void Abandon() { abandoned_ = true; }
    // Once finished: the file as the transfer left it (OutputFile::Left).
    const FileStamp& Left() const { return file_->Left(); }

signals:
    void Written(qint64 bytes);
    void WriteFailed(const QString& error);
    void Finished(const QString& error);

private:
    void Close(End end);

    std::unique_ptr<OutputFile> file_;
    qint64 written_ = 0;
    bool finished_ = false;
    // Why a write, the final resize or the final check failed.
    QString error_;
    std::atomic<bool> abandoned_ {false};
};
