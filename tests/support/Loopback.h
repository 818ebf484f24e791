#pragma once

#include <netinet/in.h>

#include <cstdint>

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

} // namespace Loopback
