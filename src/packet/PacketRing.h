#pragma once

#include "packet/CaptureChannel.h"
#include "packet/CaptureRequest.h"
#include "packet/PacketSocket.h"

#include <memory>

// A capture through the kernel's packet ring (TPACKET_V3): the kernel writes
// packets into blocks of memory shared with this process, and hands over a
// block once it is full or a few milliseconds old. Its size is fixed here,
// not by the net.core.rmem_max limit that caps a socket's receive buffer, so
// an unprivileged capture gets the same room for bursts as root. Opening one
// needs CAP_NET_RAW; reading it needs nothing.
class PacketRing final : public PacketSocket {
public:
    // A block that is not full is handed over after this many milliseconds,
    // so a lone request reaches the program at once on a quiet line.
    static constexpr unsigned HandOverMs = 10;

    struct Opened {
        std::unique_ptr<PacketRing> ring; // null on failure
        int error = 0;
        CaptureChannel::Step step = CaptureChannel::Step::None;
    };

    // Makes the ring, attaches the request's filter and binds to its
    // interface ("any" for frames: every interface). Reception starts only
    // with the bind, so nothing unfiltered is ever queued.
    static Opened Open(const CaptureRequest& request);

    ~PacketRing() override;

    int descriptor() const override { return descriptor_; }
    Received receive(std::span<uint8_t> buffer) override;
    int pendingError() override;
    bool ended() const override;
    int stopReceiving() override;
    int close() override;
    Statistics takeStatistics() override;

private:
    PacketRing(int descriptor, unsigned interfaceIndex);

    int MapRing();
    int Bind() const;
    // The block that is read now, when the kernel has handed it over.
    struct tpacket_block_desc* ReadyBlock() const;
    void ReleaseBlock();

    int descriptor_;
    unsigned interfaceIndex_; // 0 for every interface
    uint8_t* ring_ = nullptr;
    size_t ringBytes_ = 0;
    unsigned block_ = 0;          // the block read now
    uint32_t packetsLeft_ = 0;    // in that block, when it is being read
    const uint8_t* packet_ = nullptr; // the next packet of that block
};
