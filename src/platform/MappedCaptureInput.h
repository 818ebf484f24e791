#pragma once

#include "platform/CaptureInput.h"

#include <future>

// A regular file read through memory maps that slide along it: only the part
// being read and the part after it are mapped at a time, so the pages read
// are let go as the reader moves on and memory stays flat. Reading a mapped
// page costs no copy. While the reader works through one part, another
// thread maps the next one in and brings its bytes into the processor's
// cache, so that the reader seldom waits on the kernel or on memory. A file
// that grows while it is read is read to its new end.
class MappedCaptureInput : public CaptureInput {
public:
    // Takes over descriptor, a regular file of size bytes.
    MappedCaptureInput(int descriptor, int64_t size);
    ~MappedCaptureInput() override;

    int64_t size() const override { return size_; }

protected:
    void refill(size_t length) override;

private:
    // One mapping of the bytes [start, start + length) of the file.
    struct Part {
        const uint8_t* bytes = nullptr;
        int64_t start = 0;
        size_t length = 0;
        // Set while the part is being brought in.
        std::future<void> ready;

        bool holds(int64_t from, size_t count) const
        {
            return bytes != nullptr && from >= start && from + int64_t(count) <= start + int64_t(length);
        }
    };

    Part map(int64_t start, int64_t length);
    // Maps the part that follows current_ and has it brought in meanwhile,
    // and the retired part unmapped.
    void prepareNext(Part retired);
    // Waits for the part to be brought in, then unmaps it.
    static void release(Part& part);
    void show(const Part& part, int64_t position);

    int descriptor_;
    int64_t size_;
    Part current_;
    Part next_;
};
