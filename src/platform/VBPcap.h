#pragma once

#include "packet/PacketSocket.h"
#include "platform/VBPcapLibrary.h"

#include <memory>

#include <string>
#include <vector>

// The capture library: libpcap lists the adapters, and a capture of whole
// frames on the chosen one (CaptureHelper: directly when privileged, else
// through the capture helper) delivers them. Capture is never promiscuous:
// the machine's own traffic is all that is wanted. Frames are cut after
// FrameCapacity bytes, which always holds the request line and headers that
// detection looks for.
class VBPcap : public VBPcapLibrary {
public:
    // Parameter number of the kernel capture buffer size, in KiB. The
    // capture's ring has a fixed size, so the value is accepted and unused.
    static constexpr int32_t BufferSizeParam = 6;
    static constexpr int32_t FrameCapacity = 2000;

    VBPcap() = default;
    ~VBPcap() override;
    VBPcap(const VBPcap&) = delete;
    VBPcap& operator=(const VBPcap&) = delete;

    int32_t VBPcapInit() override;
    void vpSetCurrentAdapter(int16_t Adapter) override;
    int16_t vpGetCurrentAdapter() const override { return current_; }
    void vpSetParam(int32_t, int32_t) override {}
    bool vpBegin(int32_t Timeout) override;
    int32_t vpCapture(std::span<uint8_t> Buffer, VBPcapHeader& Header) override;
    void vpEnd() override;
    std::string vpGetLastError() const override { return error_; }

    // The system's name of adapter number Adapter ("lo", "eth0", ...), empty
    // when there is no such adapter.
    std::string vpGetAdapterName(int16_t Adapter) const;

    // Frames the kernel dropped for want of room, in all: up to date while
    // capture runs, final after vpEnd.
    uint64_t vpGetDrops();

private:
    bool Fail(const std::string& reason);
    int32_t TakeFrame(std::span<uint8_t> Buffer, VBPcapHeader& Header);
    void Wait(int descriptor) const;
    void CollectDrops();

    std::vector<std::string> adapters_;
    int16_t current_ = 0;
    int32_t timeout_ = 0;
    std::unique_ptr<PacketSocket> capture_;
    uint64_t drops_ = 0;
    std::string error_;
};
