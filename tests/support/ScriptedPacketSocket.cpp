/*
 * Provides a capture-socket opener whose outcome a shared Script decides. The opener records the
 * requested interface and fails at the open, filter or bind step when the script holds an error
 * for that step. Otherwise it returns a ScriptedSocket over one end of a Unix datagram socketpair;
 * datagrams written to the other end, kept in script->peer, are what receive() returns. Queued
 * errors and drop counts are handed out one per call, and the opened, open and closed counters
 * track socket lifetimes.
 */
#include "support/ScriptedPacketSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ScriptedPacketSocket {

namespace {

using CaptureChannel::Step;

class ScriptedSocket : public PacketSocket {
public:
    ScriptedSocket(int descriptor, int peer, std::shared_ptr<Script> script)
        : descriptor_(descriptor)
        , peer_(peer)
        , script_(std::move(script))
    {
        // opened counts every socket made, and open counts those still alive; the destructor
        // decrements open.
        ++script_->opened;
        ++script_->open;
        script_->peer = peer;
    }

    ~ScriptedSocket() override
    {
        // close() may already have closed the descriptor and set it to -1. The peer end is closed
        // only here.
        if (descriptor_ >= 0)
            ::close(descriptor_);
        ::close(peer_);
        --script_->open;
    }

    int descriptor() const override { return descriptor_; }

    Received receive(std::span<uint8_t> buffer) override
    {
        // Queued errors come first, one per call, and no data is read while they last.
        if (!script_->receiveErrors.empty())
            return {-1, Next(script_->receiveErrors)};
        // MSG_DONTWAIT keeps an empty socket from blocking; recv then returns -1 with errno set.
        const ssize_t length = recv(descriptor_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        return {length, length < 0 ? errno : 0};
    }

    int pendingError() override { return script_->pendingErrors.empty() ? 0 : Next(script_->pendingErrors); }

    bool ended() const override { return script_->ended; }

    int stopReceiving() override { return script_->stopError; }

    int close() override
    {
        ++script_->closed;
        const int result = ::close(descriptor_);
        descriptor_ = -1;
        return result == 0 ? 0 : errno;
    }

    Statistics takeStatistics() override
    {
        // Drops come from the queue one per call, and 0 once it is empty.
        return {script_->drops.empty() ? 0 : Next(script_->drops), 0};
    }

private:
    template <typename T>
    static T Next(std::deque<T>& queue)
    {
        const T value = queue.front();
        queue.pop_front();
        return value;
    }

    int descriptor_;
    int peer_;
    std::shared_ptr<Script> script_;
};

} // namespace

cRawSocket::SocketOpener ScriptedOpener(std::shared_ptr<Script> script)
{
    return [script](const CaptureRequest& request) -> CaptureHelper::Opened {
        script->interface = request.interface;
        // Checked in the order open, filter, bind, so the earliest configured error wins and no
        // socketpair is made.
        if (script->openError != 0)
            return {nullptr, script->openError, Step::Open};
        if (script->receiveAllError != 0)
            return {nullptr, script->receiveAllError, Step::Filter};
        if (script->bindError != 0)
            return {nullptr, script->bindError, Step::Bind};
        int ends[2] = {-1, -1};
        if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) != 0)
            return {nullptr, errno, Step::Open};
        return {std::make_unique<ScriptedSocket>(ends[0], ends[1], script), 0, Step::None};
    };
}

} // namespace ScriptedPacketSocket
