/*
 * Strips the link-layer header to reach the IPv4 datagram. Ipv4Datagram picks the header layout by
 * pcap link type, checks the protocol field, and hands the rest to datagramAt to trim padding.
 * Short frames, other protocols and unknown link types give nothing.
 */
#include "platform/LinkLayer.h"

namespace LinkLayer {

namespace {

constexpr uint16_t etherTypeIpv4 = 0x0800;
constexpr uint32_t addressFamilyInet = 2;

uint16_t bigEndian16(const uint8_t* bytes)
{
    return uint16_t((bytes[0] << 8) | bytes[1]);
}

bool isVlanTag(uint16_t etherType)
{
    return etherType == 0x8100 || etherType == 0x88A8 || etherType == 0x9100;
}

// The datagram that starts at offset, cut to its total length when that is sound.
std::optional<std::span<const uint8_t>> datagramAt(std::span<const uint8_t> frame, size_t offset)
{
    if (offset >= frame.size())
        return std::nullopt;
    std::span<const uint8_t> datagram = frame.subspan(offset);
    // Trims only when the header shows version 4 and the length field is present. A total length
    // under the 20-byte minimum header, or one not below the captured size, leaves the bytes
    // whole. A 60-byte Ethernet frame at offset 14 leaves 46 bytes; a total length of 40 cuts them
    // to 40.
    if (datagram.size() >= 4 && (datagram[0] >> 4) == 4) {
        const size_t totalLength = bigEndian16(datagram.data() + 2);
        if (totalLength >= 20 && totalLength < datagram.size())
            datagram = datagram.first(totalLength);
    }
    return datagram;
}

// Follows the EtherType at offset past any 802.1Q tags; IPv4 only.
std::optional<std::span<const uint8_t>> afterEtherType(std::span<const uint8_t> frame, size_t offset)
{
    // Each VLAN tag adds 4 bytes before the next EtherType, and a frame that ends inside the tags
    // gives nothing. Ethernet's EtherType sits at 12, past two 6-byte addresses; Linux cooked puts
    // its protocol at 14.
    while (offset + 2 <= frame.size()) {
        const uint16_t etherType = bigEndian16(frame.data() + offset);
        if (etherType == etherTypeIpv4)
            return datagramAt(frame, offset + 2);
        if (!isVlanTag(etherType))
            return std::nullopt;
        offset += 4;
    }
    return std::nullopt;
}

std::optional<std::span<const uint8_t>> rawIp(std::span<const uint8_t> frame)
{
    // The version nibble decides, so an IPv6 packet on a raw-IP link gives nothing.
    if (frame.empty() || (frame[0] >> 4) != 4)
        return std::nullopt;
    return datagramAt(frame, 0);
}

// BSD loopback stores the address family in the capturing host's byte order.
std::optional<std::span<const uint8_t>> bsdLoopback(std::span<const uint8_t> frame, bool networkOrderOnly)
{
    if (frame.size() < 4)
        return std::nullopt;
    const uint32_t bigEndian = uint32_t(frame[0]) << 24 | uint32_t(frame[1]) << 16
        | uint32_t(frame[2]) << 8 | frame[3];
    const uint32_t littleEndian = uint32_t(frame[3]) << 24 | uint32_t(frame[2]) << 16
        | uint32_t(frame[1]) << 8 | frame[0];
    // BSD loopback accepts family 2 in either byte order, while OpenBSD loopback accepts it only
    // big-endian.
    const bool inet = bigEndian == addressFamilyInet
        || (!networkOrderOnly && littleEndian == addressFamilyInet);
    return inet ? datagramAt(frame, 4) : std::nullopt;
}

} // namespace

bool IsSupported(int linkType)
{
    switch (linkType) {
    case BsdLoopback:
    case Ethernet:
    case RawIp:
    case RawIpOpenBsd:
    case RawIpLinkType:
    case OpenBsdLoopback:
    case LinuxCooked:
    case RawIpv4:
    case LinuxCooked2:
        return true;
    default:
        return false;
    }
}

std::optional<std::span<const uint8_t>> Ipv4Datagram(int linkType, std::span<const uint8_t> frame)
{
    switch (linkType) {
    case Ethernet:
        return afterEtherType(frame, 12);
    case LinuxCooked:
        return afterEtherType(frame, 14);
    case LinuxCooked2:
        // Linux cooked v2 starts with the protocol type, and its header is 20 bytes long.
        return frame.size() >= 20 && bigEndian16(frame.data()) == etherTypeIpv4
            ? datagramAt(frame, 20)
            : std::nullopt;
    case RawIp:
    case RawIpOpenBsd:
    case RawIpLinkType:
    case RawIpv4:
        return rawIp(frame);
    case BsdLoopback:
        return bsdLoopback(frame, false);
    case OpenBsdLoopback:
        return bsdLoopback(frame, true);
    default:
        return std::nullopt;
    }
}

} // namespace LinkLayer
