/*
 * Forwards packets from a PacketSocket to the program over a socket channel. Run polls both
 * descriptors. Waiting packets are packed into batch_ as length-prefixed records placed after a
 * reserved Header slot, then sent as one Packets message that carries the record count and the
 * cumulative kernel drop count. Errors and the end are sent as bare headers.
 */
#include "Forwarder.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

using CaptureChannel::Header;
using CaptureChannel::RecordLength;
using CaptureChannel::Type;

// How often a quiet capture looks at the kernel's drop count.
constexpr int QuietWakeMs = 1000;

// A partial send counts as a failure. MSG_NOSIGNAL keeps a closed channel from raising SIGPIPE.
bool SendAll(int channel, const uint8_t* bytes, size_t length)
{
    ssize_t sent;
    do {
        sent = send(channel, bytes, length, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(length);
}

} // namespace

Forwarder::Forwarder(PacketSocket& capture, int channel, size_t snap)
    : capture_(capture)
    , channel_(channel)
    , snap_(snap)
    , batch_(CaptureChannel::MessageCapacity)
    , used_(sizeof(Header))
{
}

int Forwarder::Run()
{
    for (;;) {
        pollfd watched[] = {{capture_.descriptor(), POLLIN, 0}, {channel_, POLLIN, 0}};
        // The one-second timeout makes ForwardWaiting, and with it the drop count, run even when
        // no packets arrive.
        if (poll(watched, 2, QuietWakeMs) < 0 && errno != EINTR) {
            Send(Type::End, errno);
            return 1;
        }
        if (watched[1].revents != 0 && ProgramLeft()) {
            // The last count of drops goes with the end.
            CountDrops();
            Send(Type::End, 0);
            return 0;
        }
        if ((watched[0].revents & POLLERR) != 0 && !ForwardError())
            return 0;
        if (!ForwardWaiting())
            return 0;
    }
}

// The program never sends anything: readiness is its end of file or its end.
bool Forwarder::ProgramLeft()
{
    uint8_t ignored[64];
    const ssize_t length = recv(channel_, ignored, sizeof ignored, MSG_DONTWAIT);
    return length == 0 || (length < 0 && errno != EAGAIN && errno != EINTR);
}

// False when the capture is over (the interface went away) or the program left.
bool Forwarder::ForwardError()
{
    const int error = capture_.pendingError();
    if (error == 0)
        return true;
    if (capture_.ended()) {
        Send(Type::End, error);
        return false;
    }
    return Send(Type::Error, error);
}

bool Forwarder::ForwardWaiting()
{
    for (;;) {
        // The batch is flushed first whenever its free space cannot hold a length plus a
        // snap-sized packet, so a record is never split.
        if (batch_.size() - used_ < sizeof(RecordLength) + snap_ && !SendBatch())
            return false;
        uint8_t* record = batch_.data() + used_;
        const PacketSocket::Received received = capture_.receive({record + sizeof(RecordLength), snap_});
        if (received.length < 0)
            break;
        const auto length = static_cast<RecordLength>(received.length);
        std::memcpy(record, &length, sizeof length);
        used_ += sizeof length + length;
        ++count_;
    }
    CountDrops();
    // A message is sent only if records are pending or drops have grown since the last send. For
    // example, with no packets but drops rising from 5 to 7, an empty batch carrying 7 is still
    // sent.
    return count_ == 0 && drops_ == dropsSent_ ? true : SendBatch();
}

void Forwarder::CountDrops()
{
    const PacketSocket::Statistics statistics = capture_.takeStatistics();
    if (statistics.error == 0)
        drops_ += statistics.dropped;
}

bool Forwarder::SendBatch()
{
    const Header header {Type::Packets, 0, CaptureChannel::Step::None, count_, drops_};
    std::memcpy(batch_.data(), &header, sizeof header);
    const bool sent = SendAll(channel_, batch_.data(), used_);
    // This is updated even when the send failed.
    dropsSent_ = drops_;
    used_ = sizeof(Header);
    count_ = 0;
    return sent;
}

bool Forwarder::Send(Type type, int32_t error)
{
    const Header header {type, error, CaptureChannel::Step::None, 0, drops_};
    return SendAll(channel_, reinterpret_cast<const uint8_t*>(&header), sizeof header);
}
