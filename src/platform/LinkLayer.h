#pragma once

#include <cstdint>
#include <optional>
#include <span>

// Finds the IPv4 datagram inside one captured link-layer frame, the way live
// capture delivers it: from the IPv4 header to the end of the datagram (any
// link-layer padding after it is dropped). Frames that do not carry IPv4 give
// nothing.
namespace LinkLayer {

// Link types by their pcap numbers.
enum Type : int {
    BsdLoopback = 0,
    Ethernet = 1,
    RawIp = 12,
    RawIpOpenBsd = 14,
    RawIpLinkType = 101,
    OpenBsdLoopback = 108,
    LinuxCooked = 113,
    RawIpv4 = 228,
    LinuxCooked2 = 276,
};

bool IsSupported(int linkType);

std::optional<std::span<const uint8_t>> Ipv4Datagram(int linkType, std::span<const uint8_t> frame);

} // namespace LinkLayer
