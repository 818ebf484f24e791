#pragma once

#include "platform/VBPcapLibrary.h"

#include <string>
#include <vector>

// The capture library: libpcap lists the adapters, and a packet socket
// (AF_PACKET, SOCK_RAW) bound to the chosen one captures its whole frames.
// The socket is opened through CaptureHelper, so that the program itself
// needs no privilege. Capture is never promiscuous: the machine's own traffic
// is all that is wanted. Frames are cut after FrameCapacity bytes, which
// always holds the request line and headers that detection looks for.
class VBPcap : public VBPcapLibrary {
public:
    // Parameter number of the kernel capture buffer size, in KiB.
    static constexpr int32_t BufferSizeParam = 6;
    static constexpr int32_t FrameCapacity = 2000;

    VBPcap() = default;
    ~VBPcap() override;
    VBPcap(const VBPcap&) = delete;
    VBPcap& operator=(const VBPcap&) = delete;

    int32_t VBPcapInit() override;
    void vpSetCurrentAdapter(int16_t Adapter) override;
    int16_t vpGetCurrentAdapter() const override { return current_; }
    // Only BufferSizeParam has a meaning; other numbers are ignored.
    void vpSetParam(int32_t Number, int32_t Value) override;
    bool vpBegin(int32_t Timeout) override;
    int32_t vpCapture(std::span<uint8_t> Buffer, VBPcapHeader& Header) override;
    void vpEnd() override;
    std::string vpGetLastError() const override { return error_; }

    // The system's name of adapter number Adapter ("lo", "eth0", ...), empty
    // when there is no such adapter.
    std::string vpGetAdapterName(int16_t Adapter) const;

private:
    bool Fail(const std::string& reason);
    int32_t TakeFrame(std::span<uint8_t> Buffer, VBPcapHeader& Header);
    void Wait(int descriptor) const;
    void SetReceiveBuffer(int bytes) const;

    std::vector<std::string> adapters_;
    int16_t current_ = 0;
    int32_t bufferKiB_ = 0;
    int32_t timeout_ = 0;
    int descriptor_ = -1;
    std::string error_;
};
