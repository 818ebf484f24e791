#pragma once

#include "packet/CaptureChannel.h"
#include "packet/PacketSocket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Passes what a capture receives on to the program over the channel, in
// order and batched: each Packets message carries as many records as fit.
// Runs until the program shuts its side down or goes away, or until the
// captured interface is removed.
class Forwarder {
public:
    Forwarder(PacketSocket& capture, int channel, size_t snap);

    // The exit status: 0 when the program ended the capture or went away.
    int Run();

private:
    bool ProgramLeft();
    bool ForwardWaiting();
    bool ForwardError();
    bool SendBatch();
    bool Send(CaptureChannel::Type type, int32_t error);
    void CountDrops();

    PacketSocket& capture_;
    int channel_;
    size_t snap_;
    std::vector<uint8_t> batch_;
    size_t used_ = 0;
    uint32_t count_ = 0;
    uint64_t drops_ = 0;
    uint64_t dropsSent_ = 0;
};
