#include "platform/MappedCaptureInput.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Large enough that mapping costs nothing beside reading, small enough to
// keep the resident set small.
constexpr int64_t windowSize = 4 << 20;
} // namespace

MappedCaptureInput::MappedCaptureInput(int descriptor, int64_t size)
    : descriptor_(descriptor)
    , size_(size)
{
}

MappedCaptureInput::~MappedCaptureInput()
{
    unmap();
    close(descriptor_);
}

void MappedCaptureInput::unmap()
{
    if (mapping_ != nullptr)
        munmap(mapping_, mappedLength_);
    mapping_ = nullptr;
    mappedLength_ = 0;
}

void MappedCaptureInput::growToFileSize()
{
    struct stat info {};
    if (fstat(descriptor_, &info) == 0 && info.st_size > size_)
        size_ = info.st_size;
}

void MappedCaptureInput::refill(size_t length)
{
    const int64_t position = this->position();
    if (position + int64_t(length) > size_)
        growToFileSize();
    static const int64_t pageSize = sysconf(_SC_PAGESIZE);
    const int64_t start = position / pageSize * pageSize;
    const int64_t wanted = std::max<int64_t>(windowSize, position - start + int64_t(length));
    const int64_t mapLength = std::min(wanted, size_ - start);
    unmap();
    if (mapLength <= 0) {
        setWindow(nullptr, nullptr, nullptr, position);
        return;
    }
    // Populating the window at once spares a page fault for every few pages read.
    void* mapping = mmap(nullptr, size_t(mapLength), PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor_, start);
    if (mapping == MAP_FAILED) {
        fail(std::strerror(errno));
        setWindow(nullptr, nullptr, nullptr, position);
        return;
    }
    mapping_ = mapping;
    mappedLength_ = size_t(mapLength);
    const auto* window = static_cast<const uint8_t*>(mapping);
    setWindow(window, window + (position - start), window + mapLength, start);
}
