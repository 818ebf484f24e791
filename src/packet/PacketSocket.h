#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>

// The captured traffic of one network interface, read one packet at a time:
// IPv4 datagrams from their IPv4 header on, or whole link-layer frames. Every
// call returns 0 or an errno and never blocks; descriptor() becomes readable
// when something can be read. Implemented by the kernel's ring (PacketRing),
// by the capture helper's forwarded stream (HelperCapture) and by tests.
class PacketSocket {
public:
    struct Received {
        ssize_t length; // bytes of one packet, or -1 with error set
        int error;
    };

    struct Statistics {
        uint64_t dropped; // packets the kernel dropped since the previous call
        int error;
    };

    PacketSocket() = default;
    virtual ~PacketSocket() = default;
    PacketSocket(const PacketSocket&) = delete;
    PacketSocket& operator=(const PacketSocket&) = delete;

    // What to watch for readability; -1 once closed.
    virtual int descriptor() const = 0;

    // The next captured packet, cut to the buffer's size; EAGAIN when none is waiting.
    virtual Received receive(std::span<uint8_t> buffer) = 0;

    // The error noted on the capture since the last call, cleared by reading it.
    virtual int pendingError() = 0;

    // True once nothing more can ever arrive: the interface was removed from
    // the system, or the capture behind the descriptor ended.
    virtual bool ended() const = 0;

    // Stops capturing further packets; those already waiting stay.
    virtual int stopReceiving() = 0;

    virtual int close() = 0;

    virtual Statistics takeStatistics() = 0;
};
