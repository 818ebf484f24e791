/*
 * Opens loopback sockets for tests. Descriptor owns a file descriptor and closes it when
 * destroyed. Connection listens on a kernel-chosen port, connects a client to it and accepts that
 * client, each step yielding -1 when the one before it failed. SendSentinel sends a uniquely
 * numbered UDP datagram to a bound loopback port and returns its text.
 */
#include "support/Loopback.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Loopback {

Descriptor::~Descriptor()
{
    if (value_ >= 0)
        close(value_);
}

sockaddr_in Address(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

uint16_t PortOf(int descriptor)
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    // The result is not checked; on failure address stays zeroed and the port returned is 0.
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

namespace {

// A listening TCP socket on a free port of 127.0.0.1, or -1.
int listeningSocket()
{
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port, which connectedSocket later reads back with PortOf.
    const sockaddr_in any = Address(0);
    if (descriptor >= 0
        && (bind(descriptor, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0
            || listen(descriptor, 1) != 0)) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

int connectedSocket(int server)
{
    if (server < 0)
        return -1;
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = Address(PortOf(server));
    if (descriptor >= 0 && connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

Connection::Connection()
    : server_(listeningSocket())
    , client_(connectedSocket(server_.get()))
    , accepted_(client_.get() >= 0 ? accept(server_.get(), nullptr, nullptr) : -1)
{
}

bool Connection::send(std::string_view text) const
{
    // Succeeds only when one call sends the whole text; a partial send counts as failure.
    return ::send(client_.get(), text.data(), text.size(), 0) == ssize_t(text.size());
}

std::string SendSentinel()
{
    static int serial = 0;
    // The process id and the counter keep texts apart across processes and calls, e.g.
    // "strandle-sentinel-4242-1", then "-2".
    const std::string text = "strandle-sentinel-" + std::to_string(getpid()) + '-' + std::to_string(++serial);
    const Descriptor receiver(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in any = Address(0);
    bind(receiver.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any);
    const sockaddr_in target = Address(PortOf(receiver.get()));
    const Descriptor sender(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // The receiver is bound only to give the datagram a destination; it is never read, and both
    // sockets close on return.
    sendto(sender.get(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    return text;
}

} // namespace Loopback
