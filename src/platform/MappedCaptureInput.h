#pragma once

#include "platform/CaptureInput.h"

// A regular file read through a memory map that slides along it: only one
// window of the file is mapped at a time, so the pages read are let go as
// the reader moves on and memory stays flat. Reading a mapped page costs no
// copy, which is what makes a large capture as quick to scan as the page
// cache allows. A file that grows while it is read is read to its new end.
class MappedCaptureInput : public CaptureInput {
public:
    // Takes over descriptor, a regular file of size bytes.
    MappedCaptureInput(int descriptor, int64_t size);
    ~MappedCaptureInput() override;

    int64_t size() const override { return size_; }

protected:
    void refill(size_t length) override;

private:
    void unmap();
    void growToFileSize();

    int descriptor_;
    int64_t size_;
    void* mapping_ = nullptr;
    size_t mappedLength_ = 0;
};
