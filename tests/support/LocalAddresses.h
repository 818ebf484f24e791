#pragma once

#include <QString>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdint>

// The IPv4 addresses this machine's interfaces hold, as tests that need an
// address nobody here holds must see them at run time: even the ranges set
// aside for documentation are used by some networks for their hosts and
// gateways.
namespace LocalAddresses {

// Whether an interface holds the address (in network byte order).
inline bool Held(in_addr_t address)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool held = false;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET)
            held = held || reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == address;
    }
    freeifaddrs(list);
    return held;
}

// A host address of 192.0.2.0/24, 198.51.100.0/24 or 203.0.113.0/24 (the
// documentation ranges) that no interface holds now, as a dotted quad; empty
// when every one of them is held.
inline QString Unheld()
{
    constexpr uint32_t Ranges[] = {192u << 24 | 2u << 8, 198u << 24 | 51u << 16 | 100u << 8, 203u << 24 | 113u << 8};
    for (const uint32_t range : Ranges) {
        for (uint32_t host = 1; host <= 254; ++host) {
            const uint32_t address = range + host;
            if (!Held(htonl(address)))
                return QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg(address >> 16 & 255).arg(address >> 8 & 255).arg(host);
        }
    }
    return {};
}

} // namespace LocalAddresses
