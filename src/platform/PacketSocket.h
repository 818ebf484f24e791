#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>

// One Linux packet socket (AF_PACKET, SOCK_DGRAM) that hands over the IPv4
// datagrams of one network interface, in both directions, each from its IPv4
// header on. Every operation returns 0 or the errno of the failing system
// call; nothing ever blocks. The calls are virtual so that tests can stand in
// for the kernel.
class PacketSocket {
public:
    struct Received {
        ssize_t length; // bytes of one datagram, or -1 with error set
        int error;
    };

    struct Statistics {
        uint64_t dropped; // datagrams the kernel dropped since the previous call
        int error;
    };

    // Takes over a packet socket (AF_PACKET, SOCK_DGRAM) opened with protocol
    // 0, so that it receives nothing before receiveAll() has put the IPv4
    // filter in place. CaptureHelper opens them.
    static std::unique_ptr<PacketSocket> adopt(int descriptor);

    virtual ~PacketSocket();
    PacketSocket(const PacketSocket&) = delete;
    PacketSocket& operator=(const PacketSocket&) = delete;

    // The descriptor, or -1 once closed.
    int descriptor() const { return descriptor_; }

    // Raises the kernel's receive buffer to at least `bytes` (never lowers it):
    // beyond the system limit when privileged, up to it otherwise.
    virtual int raiseReceiveBuffer(int bytes);

    // Binds to the interface that holds `address`; EADDRNOTAVAIL when none does.
    virtual int bindToAddress(in_addr address);

    // Starts reception on the bound interface: IPv4 frames only, and on the
    // loopback interface only the incoming copy of each datagram.
    virtual int receiveAll();

    // One queued datagram, cut to the buffer's size; EAGAIN when none is queued.
    virtual Received receive(std::span<uint8_t> buffer);

    // The error the kernel has noted on the socket, cleared by reading it.
    virtual int pendingError();

    // False once the bound interface has been removed from the system.
    virtual bool interfaceExists() const;

    // Stops queueing further datagrams; those already queued stay.
    virtual int stopReceiving();

    virtual int close();

    virtual Statistics takeStatistics();

protected:
    explicit PacketSocket(int descriptor);

private:
    int descriptor_;
    int interfaceIndex_ = 0;
    bool loopback_ = false;
};
