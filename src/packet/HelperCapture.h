#pragma once

#include "packet/CaptureChannel.h"
#include "packet/CaptureRequest.h"
#include "packet/PacketSocket.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// A capture made by the capture helper, the one program that may open packet
// sockets: the helper captures and forwards the packets over a Unix socket,
// so this process never holds a packet socket or any privilege.
class HelperCapture final : public PacketSocket {
public:
    struct Started {
        std::unique_ptr<HelperCapture> capture; // null on failure
        int error = 0;
        CaptureChannel::Step step = CaptureChannel::Step::None;
    };

    // Starts the helper for the request and waits for its answer. A helper
    // that cannot be run gives the errno of that (EACCES for a user outside
    // its group), one that refuses gives its own error and step, and one
    // that ends or hangs without a proper answer gives EPROTO or ETIMEDOUT.
    static Started Start(const std::string& helperPath, const CaptureRequest& request);

    ~HelperCapture() override;

    int descriptor() const override { return channel_; }
    Received receive(std::span<uint8_t> buffer) override;
    int pendingError() override;
    bool ended() const override { return ended_; }
    int stopReceiving() override;
    int close() override;
    Statistics takeStatistics() override;

private:
    HelperCapture(int channel, pid_t helper);

    // The header of the next message without taking it; EAGAIN when none
    // waits, EPIPE when the helper has gone.
    int PeekHeader(CaptureChannel::Header& header);
    // Takes the next message whole into message_.
    int TakeMessage(size_t& length);
    int TakeRecords();
    void NoteDrops(uint64_t total);
    void DrainUntilEnd();
    void Reap();

    int channel_;
    pid_t helper_;
    std::vector<uint8_t> message_;
    CaptureChannel::RecordReader records_;
    uint64_t drops_ = 0;
    uint64_t dropsTaken_ = 0;
    bool stopping_ = false;
    bool ended_ = false;
};
