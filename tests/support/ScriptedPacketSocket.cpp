#include "support/ScriptedPacketSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ScriptedPacketSocket {

namespace {

class ScriptedSocket : public PacketSocket {
public:
    ScriptedSocket(int descriptor, int peer, std::shared_ptr<Script> script)
        : PacketSocket(descriptor)
        , peer_(peer)
        , script_(std::move(script))
    {
        ++script_->opened;
        ++script_->open;
        script_->peer = peer;
    }

    ~ScriptedSocket() override
    {
        ::close(peer_);
        --script_->open;
    }

    int raiseReceiveBuffer(int) override { return 0; }

    int bindToAddress(in_addr address) override
    {
        script_->boundTo = address;
        return script_->bindError;
    }

    int receiveAll() override { return script_->receiveAllError; }

    Received receive(std::span<uint8_t> buffer) override
    {
        if (!script_->receiveErrors.empty())
            return {-1, Next(script_->receiveErrors)};
        return PacketSocket::receive(buffer);
    }

    int pendingError() override { return script_->pendingErrors.empty() ? 0 : Next(script_->pendingErrors); }

    bool interfaceExists() const override { return script_->interfaceExists; }

    int stopReceiving() override { return script_->stopError; }

    int close() override
    {
        ++script_->closed;
        return PacketSocket::close();
    }

    Statistics takeStatistics() override
    {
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

    int peer_;
    std::shared_ptr<Script> script_;
};

} // namespace

cRawSocket::SocketOpener ScriptedOpener(std::shared_ptr<Script> script)
{
    return [script](int& error) -> std::unique_ptr<PacketSocket> {
        if (script->openError != 0) {
            error = script->openError;
            return nullptr;
        }
        int ends[2] = {-1, -1};
        if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) != 0) {
            error = errno;
            return nullptr;
        }
        return std::make_unique<ScriptedSocket>(ends[0], ends[1], script);
    };
}


} // namespace ScriptedPacketSocket
