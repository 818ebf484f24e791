#include "FileWriter.h"

#include "download/OutputFile.h"

FileWriter::FileWriter(std::unique_ptr<OutputFile> file)
    : file_(std::move(file))
{
}

// A writer deleted before Finish closes its file as it is.
FileWriter::~FileWriter() = default;

void FileWriter::Write(const QByteArray& bytes)
{
    if (abandoned_ || finished_ || !error_.isEmpty())
        return;
    error_ = file_->Write(bytes.constData(), bytes.size());
    if (!error_.isEmpty()) {
        emit WriteFailed(error_);
        return;
    }
    written_ += bytes.size();
    emit Written(bytes.size());
}

QString FileWriter::Finish(End end)
{
    if (!finished_) {
        finished_ = true;
        if (end == End::Failed && written_ == 0 && file_->Created())
            file_->Remove();
        else
            Close(end);
    }
    emit Finished(error_);
    return error_;
}

// A write that failed half-way is cut off by the resize: the file ends with
// the last whole write. A completed file counts only once it is closed and
// found whole under its name.
void FileWriter::Close(End end)
{
    const bool untouched = end != End::Completed && !file_->Created() && written_ == 0;
    QString error = untouched ? QString() : file_->Resize(written_);
    if (end == End::Completed && error.isEmpty() && error_.isEmpty()) {
        error = file_->CloseSaved(written_);
    } else {
        const QString closing = file_->Close();
        if (error.isEmpty())
            error = closing;
    }
    if (error_.isEmpty())
        error_ = error;
}
