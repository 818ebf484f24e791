#include "platform/StreamCaptureInput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// One read of this size replaces hundreds of small ones.
constexpr size_t readSize = 1 << 20;
} // namespace

StreamCaptureInput::StreamCaptureInput(int descriptor)
    : descriptor_(descriptor)
    , buffer_(readSize)
{
    setWindow(buffer_.data(), buffer_.data(), buffer_.data(), 0);
}

StreamCaptureInput::~StreamCaptureInput()
{
    if (descriptor_ != STDIN_FILENO)
        close(descriptor_);
}

void StreamCaptureInput::refill(size_t length)
{
    const int64_t position = this->position();
    const size_t kept = size_t(end() - cursor());
    // The bytes not yet consumed move to the front; only they are kept.
    std::memmove(buffer_.data(), cursor(), kept);
    if (buffer_.size() < length)
        buffer_.resize(length);
    size_t filled = kept;
    while (filled < length) {
        const ssize_t got = read(descriptor_, buffer_.data() + filled, buffer_.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(std::strerror(errno));
        if (got <= 0)
            break;
        filled += size_t(got);
    }
    setWindow(buffer_.data(), buffer_.data(), buffer_.data() + filled, position);
}
