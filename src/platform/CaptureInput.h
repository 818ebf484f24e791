#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The bytes of a capture file, a pipe or standard input, read front to back
// through a window of bounded size, so that memory stays flat whatever the
// input's size. A reader peeks at the bytes ahead, uses them in place and
// skips past them: nothing is copied on the way from the file to the reader.
class CaptureInput {
public:
    virtual ~CaptureInput() = default;
    CaptureInput(const CaptureInput&) = delete;
    CaptureInput& operator=(const CaptureInput&) = delete;

    // Opens path, or standard input for "-"; nothing with error set when it
    // cannot be opened.
    static std::unique_ptr<CaptureInput> open(const std::string& path, std::string& error);

    // The next length bytes from the current position, contiguous in memory;
    // fewer only when the input ends (or fails, see failed()) before them.
    // They stay valid until the next peek.
    std::span<const uint8_t> peek(size_t length)
    {
        if (size_t(end_ - cursor_) < length)
            refill(length);
        return {cursor_, std::min(length, size_t(end_ - cursor_))};
    }

    // Moves past length bytes of those the last peek gave.
    void skip(size_t length) { cursor_ += length; }

    // Bytes consumed so far.
    int64_t position() const { return windowOffset_ + (cursor_ - window_); }
    // The input's size, 0 when it is not known (a pipe).
    virtual int64_t size() const = 0;
    // Why the input ended early, empty when it simply ended.
    const std::string& failure() const { return failure_; }

protected:
    CaptureInput() = default;

    // Makes at least length bytes from the current position available (or
    // all that are left) and sets the window.
    virtual void refill(size_t length) = 0;

    void setWindow(const uint8_t* window, const uint8_t* cursor, const uint8_t* end, int64_t windowOffset)
    {
        window_ = window;
        cursor_ = cursor;
        end_ = end;
        windowOffset_ = windowOffset;
    }
    const uint8_t* cursor() const { return cursor_; }
    const uint8_t* end() const { return end_; }
    void fail(std::string reason) { failure_ = std::move(reason); }

private:
    const uint8_t* window_ = nullptr;
    const uint8_t* cursor_ = nullptr;
    const uint8_t* end_ = nullptr;
    int64_t windowOffset_ = 0;
    std::string failure_;
};
