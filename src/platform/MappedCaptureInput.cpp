#include "platform/MappedCaptureInput.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Large enough that mapping costs little beside reading, small enough that
// the two parts mapped at a time keep the resident set small and fit the
// processor's shared cache.
constexpr int64_t partSize = 4 << 20;
// Each part reaches this far into the next, so that a record that starts
// near its end is still whole in it (any record of a pcap file is; larger
// pcapng blocks get a mapping of their own).
constexpr int64_t overlap = 256 << 10;
constexpr size_t cacheLine = 64;

int64_t pageSize()
{
    static const int64_t size = sysconf(_SC_PAGESIZE);
    return size;
}

// Reads one byte of each cache line: the pages get mapped and the bytes come
// into the cache, where the reader finds them.
void bringIn(const uint8_t* bytes, size_t length)
{
    uint8_t sum = 0;
    for (size_t at = 0; at < length; at += cacheLine)
        sum ^= *static_cast<const volatile uint8_t*>(bytes + at);
    asm volatile("" : : "r"(sum));
}

} // namespace

MappedCaptureInput::MappedCaptureInput(int descriptor, int64_t size)
    : descriptor_(descriptor)
    , size_(size)
{
}

MappedCaptureInput::~MappedCaptureInput()
{
    release(next_);
    release(current_);
    close(descriptor_);
}

MappedCaptureInput::Part MappedCaptureInput::map(int64_t start, int64_t length)
{
    Part part;
    length = std::min(length, size_ - start);
    if (length <= 0)
        return part;
    void* mapping = mmap(nullptr, size_t(length), PROT_READ, MAP_PRIVATE, descriptor_, start);
    if (mapping == MAP_FAILED) {
        fail(std::strerror(errno));
        return part;
    }
    part.bytes = static_cast<const uint8_t*>(mapping);
    part.start = start;
    part.length = size_t(length);
    return part;
}

void MappedCaptureInput::release(Part& part)
{
    if (part.ready.valid())
        part.ready.wait();
    if (part.bytes != nullptr)
        munmap(const_cast<uint8_t*>(part.bytes), part.length);
    part = Part();
}

// The part read before is unmapped on the other thread as well: letting go
// of its pages costs about as much as mapping them.
void MappedCaptureInput::prepareNext(Part retired)
{
    const int64_t start = current_.start + int64_t(current_.length) - overlap;
    if (current_.bytes != nullptr && start > current_.start && current_.start + int64_t(current_.length) < size_)
        next_ = map(start, partSize + overlap);
    if (next_.bytes == nullptr) {
        release(retired);
        return;
    }
    next_.ready = std::async(std::launch::async, [retired = std::move(retired), bytes = next_.bytes,
                                                  length = next_.length]() mutable {
        release(retired);
        bringIn(bytes, length);
    });
}

void MappedCaptureInput::show(const Part& part, int64_t position)
{
    if (part.bytes == nullptr) {
        setWindow(nullptr, nullptr, nullptr, position);
        return;
    }
    setWindow(part.bytes, part.bytes + (position - part.start), part.bytes + part.length, part.start);
}

void MappedCaptureInput::refill(size_t length)
{
    const int64_t position = this->position();
    if (position + int64_t(length) > size_) {
        const int64_t known = size_;
        struct stat info {};
        if (fstat(descriptor_, &info) == 0 && info.st_size > size_)
            size_ = info.st_size;
        // The parts mapped end where the file ended: map afresh.
        if (size_ != known)
            release(next_);
    }
    if (next_.holds(position, length)) {
        Part retired = std::move(current_);
        current_ = std::move(next_);
        current_.ready.wait();
        prepareNext(std::move(retired));
    } else if (!current_.holds(position, length)) {
        release(next_);
        release(current_);
        const int64_t start = position / pageSize() * pageSize();
        current_ = map(start, std::max<int64_t>(partSize + overlap, position - start + int64_t(length)));
        prepareNext(Part());
    }
    show(current_, position);
}
