#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>

// A FILE* whose text the test reads once writing is over.
class MessageStream {
public:
    MessageStream()
        : file_(open_memstream(&text_, &length_))
    {
    }
    ~MessageStream()
    {
        Text();
        std::free(text_);
    }
    MessageStream(const MessageStream&) = delete;
    MessageStream& operator=(const MessageStream&) = delete;
    FILE* File() const { return file_; }
    // Closes the stream and returns what was written to it.
    QString Text()
    {
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        return QString::fromUtf8(text_, qsizetype(length_));
    }

private:
    char* text_ = nullptr;
    size_t length_ = 0;
    FILE* file_;
};
