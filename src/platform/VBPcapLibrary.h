#pragma once

#include <cstdint>
#include <span>
#include <string>

// What one vpCapture call tells about the frame it placed.
struct VBPcapHeader {
    // Bytes of the frame placed in the buffer.
    int32_t CapturedBytes = 0;
};

// The capture library used by SnifferV: initialise, select an adapter, set a
// parameter, begin, capture one frame at a time, end. Adapters are numbered
// from 1 in the order the library lists them. The calls are virtual so that
// tests can stand in for the driver.
class VBPcapLibrary {
public:
    virtual ~VBPcapLibrary() = default;

    // Lists the adapters again; the result is their number.
    virtual int32_t VBPcapInit() = 0;

    // Selects an adapter for the next vpBegin; a number out of range is refused
    // and the previous choice stays.
    virtual void vpSetCurrentAdapter(int16_t Adapter) = 0;
    // The adapter selected now, 0 when none is.
    virtual int16_t vpGetCurrentAdapter() const = 0;

    virtual void vpSetParam(int32_t Number, int32_t Value) = 0;

    // Starts capture on the selected adapter; false with vpGetLastError() set
    // when it cannot. Timeout is the longest an empty vpCapture waits, in ms.
    virtual bool vpBegin(int32_t Timeout) = 0;

    // Places the next frame at positions 1 to n of Buffer (position 0 stays
    // unused) and returns 1 with n in the header; 0 or below when no frame
    // came within the timeout given to vpBegin, or capture is not running.
    virtual int32_t vpCapture(std::span<uint8_t> Buffer, VBPcapHeader& Header) = 0;

    // Stops capture and releases the adapter; harmless when nothing runs.
    virtual void vpEnd() = 0;

    // Why the last vpBegin failed.
    virtual std::string vpGetLastError() const = 0;
};
