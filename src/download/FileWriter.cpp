#include "FileWriter.h"

#include <QFile>

FileWriter::FileWriter(std::unique_ptr<QFile> file, bool existed)
    : file_(std::move(file))
    , existed_(existed)
{
}

// A writer deleted before Finish closes its file as it is.
FileWriter::~FileWriter() = default;

void FileWriter::Write(const QByteArray& bytes)
{
    if (abandoned_ || finished_ || !error_.isEmpty())
        return;
    // A write cut short (the disk filled up) tells no reason: the rest is
    // written again, which fails with one.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 step = file_->write(bytes.constData() + done, bytes.size() - done);
        if (step <= 0) {
            error_ = file_->errorString();
            emit WriteFailed(error_);
            return;
        }
        done += step;
    }
    written_ += bytes.size();
    emit Written(bytes.size());
}

// A write that failed half-way is cut off by the resize: the file ends with
// the last whole write.
QString FileWriter::Finish(End end)
{
    if (!finished_) {
        finished_ = true;
        if (end == End::Failed && written_ == 0 && !existed_) {
            file_->remove();
        } else {
            const bool untouched = end != End::Completed && existed_ && written_ == 0;
            if (!untouched && (!file_->resize(written_) || !file_->flush()) && error_.isEmpty())
                error_ = file_->errorString();
            file_->close();
        }
    }
    emit Finished(error_);
    return error_;
}
