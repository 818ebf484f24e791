#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>

// Small pieces for tests that make real traffic on 127.0.0.1.
namespace Loopback {

// A socket descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int value)
        : value_(value)
    {
    }
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return value_; }

private:
    int value_;
};

// 127.0.0.1 with the given port (0: any free port when binding).
sockaddr_in Address(uint16_t port);

// The local port a socket is bound to.
uint16_t PortOf(int descriptor);

// A TCP server on 127.0.0.1 with one client connected to it and accepted.
class Connection {
public:
    Connection();
    // False when a step of setting up the connection failed.
    bool connected() const { return accepted_.get() >= 0; }
    int client() const { return client_.get(); }
    int server() const { return server_.get(); }
    // Sends text from the client; false unless all of it went.
    bool send(std::string_view text) const;

private:
    Descriptor server_;
    Descriptor client_;
    Descriptor accepted_;
};

// Sends a UDP datagram over loopback whose text no other traffic carries, and
// returns that text: once it has been captured, everything sent on loopback
// before it has been captured too.
std::string SendSentinel();

} // namespace Loopback
