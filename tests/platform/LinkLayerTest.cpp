#include "platform/LinkLayer.h"

#include "support/Frames.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace {

using Frames::Bytes;

Bytes join(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Bytes firstBytes(const Bytes& bytes, size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(count));
}

const Bytes& request()
{
    static const Bytes datagram = Frames::Ipv4Tcp("192.0.2.10", "198.51.100.20", 40000, 80,
        "GET /media/clip.flv HTTP/1.1\r\nHost: example.test\r\n\r\n");
    return datagram;
}

// A bare acknowledgement: 40 bytes, shorter than Ethernet's 46-byte minimum payload.
const Bytes& shortSegment()
{
    static const Bytes datagram = Frames::Ipv4Tcp("198.51.100.20", "192.0.2.10", 80, 40000, "");
    return datagram;
}

// The request as a capture host with segmentation offload records its own
// outgoing packets: the total length field not yet filled in.
Bytes withTotalLength(Bytes datagram, uint16_t totalLength)
{
    datagram[2] = uint8_t(totalLength >> 8);
    datagram[3] = uint8_t(totalLength);
    return datagram;
}

// IPv6 header only: no next header (59), from ::1 to ::1.
Bytes ipv6Packet()
{
    Bytes packet(40, 0);
    packet[0] = 0x60;
    packet[6] = 59;
    packet[7] = 64;
    packet[23] = 1;
    packet[39] = 1;
    return packet;
}

// An ARP request for 192.0.2.10 (its protocol type field says 0x0800 too).
Bytes arpPacket()
{
    return {0, 1, 0x08, 0x00, 6, 4, 0, 1,
            0x02, 0, 0, 0, 0, 0x01, 192, 0, 2, 1,
            0, 0, 0, 0, 0, 0, 192, 0, 2, 10};
}

constexpr uint16_t ipv4 = 0x0800;
constexpr uint16_t ipv6 = 0x86DD;
constexpr uint16_t arp = 0x0806;

// 802.1Q / 802.1ad tag: tag protocol identifier, then priority and VLAN id.
Bytes vlanTag(uint16_t tpid, uint16_t vlan)
{
    return {uint8_t(tpid >> 8), uint8_t(tpid), uint8_t(vlan >> 8), uint8_t(vlan)};
}

// Ethernet with the given tags between the source address and the EtherType.
Bytes taggedEthernet(std::initializer_list<Bytes> tags, uint16_t etherType, const Bytes& payload)
{
    Bytes frame = firstBytes(Frames::Ethernet(0, {}), 12);
    for (const Bytes& tag : tags)
        frame = join(frame, tag);
    return join(join(frame, {uint8_t(etherType >> 8), uint8_t(etherType)}), payload);
}

// Linux cooked capture v1: packet type, ARPHRD type, address length, 8 address
// bytes, then the protocol at bytes 14-15.
Bytes cookedV1(uint16_t protocol, const Bytes& payload)
{
    return join({0, 0, 0, 1, 0, 6, 0x02, 0, 0, 0, 0, 0x01, 0, 0,
                 uint8_t(protocol >> 8), uint8_t(protocol)},
                payload);
}

// Linux cooked capture v2: the protocol at bytes 0-1, then reserved, interface
// index, ARPHRD type, packet type, address length and 8 address bytes.
Bytes cookedV2(uint16_t protocol, const Bytes& payload)
{
    return join({uint8_t(protocol >> 8), uint8_t(protocol), 0, 0, 0, 0, 0, 1, 0, 1, 0, 6,
                 0x02, 0, 0, 0, 0, 0x01, 0, 0},
                payload);
}

// BSD loopback: a 4-byte address family in the capturing host's byte order.
Bytes loopback(Bytes family, const Bytes& payload)
{
    return join(std::move(family), payload);
}
const Bytes inetLittle = {2, 0, 0, 0};
const Bytes inetBig = {0, 0, 0, 2};
const Bytes inet6Little = {30, 0, 0, 0}; // AF_INET6 on macOS
const Bytes inet6Big = {0, 0, 0, 24}; // AF_INET6 on OpenBSD and NetBSD

struct Case {
    std::string name;
    int linkType;
    Bytes frame;
    std::optional<Bytes> datagram; // nothing: the frame carries no IPv4 datagram
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name << " (link type " << c.linkType << ", " << c.frame.size() << " bytes)";
}

std::vector<Case> cases()
{
    using namespace LinkLayer;
    const Bytes& d = request();
    const Bytes padding(6, 0);
    return {
        // Ethernet and its tags.
        {"EthernetIpv4", Ethernet, Frames::Ethernet(ipv4, d), d},
        {"EthernetOne8021QTag", Ethernet, taggedEthernet({vlanTag(0x8100, 100)}, ipv4, d), d},
        {"EthernetOne8021adTag", Ethernet, taggedEthernet({vlanTag(0x88A8, 7)}, ipv4, d), d},
        {"EthernetQinQTags", Ethernet,
         taggedEthernet({vlanTag(0x88A8, 7), vlanTag(0x8100, 100)}, ipv4, d), d},
        {"EthernetOldQinQTags", Ethernet,
         taggedEthernet({vlanTag(0x9100, 7), vlanTag(0x8100, 100)}, ipv4, d), d},
        {"EthernetIpv6", Ethernet, Frames::Ethernet(ipv6, ipv6Packet()), std::nullopt},
        {"EthernetArp", Ethernet, Frames::Ethernet(arp, arpPacket()), std::nullopt},
        {"EthernetTaggedIpv6", Ethernet, taggedEthernet({vlanTag(0x8100, 100)}, ipv6, ipv6Packet()),
         std::nullopt},

        // Lengths: padding is cut, a short capture keeps what it has.
        {"EthernetPaddingCut", Ethernet, join(Frames::Ethernet(ipv4, shortSegment()), padding),
         shortSegment()},
        {"TaggedEthernetPaddingCut", Ethernet,
         join(taggedEthernet({vlanTag(0x8100, 100)}, ipv4, shortSegment()), {0, 0}), shortSegment()},
        {"TotalLengthBeyondCaptureKeepsCaptured", Ethernet,
         firstBytes(Frames::Ethernet(ipv4, d), 14 + 30), firstBytes(d, 30)},
        {"TotalLengthZeroKeepsCaptured", Ethernet, Frames::Ethernet(ipv4, withTotalLength(d, 0)),
         withTotalLength(d, 0)},

        // Linux cooked captures.
        {"CookedV1Ipv4", LinuxCooked, cookedV1(ipv4, d), d},
        {"CookedV1Ipv6", LinuxCooked, cookedV1(ipv6, ipv6Packet()), std::nullopt},
        {"CookedV1Arp", LinuxCooked, cookedV1(arp, arpPacket()), std::nullopt},
        {"CookedV2Ipv4", LinuxCooked2, cookedV2(ipv4, d), d},
        {"CookedV2Ipv6", LinuxCooked2, cookedV2(ipv6, ipv6Packet()), std::nullopt},
        {"CookedV2ProtocolAtV1Place", LinuxCooked2, cookedV1(ipv4, d), std::nullopt},

        // Raw IP.
        {"RawIp", RawIp, d, d},
        {"RawIpOpenBsd", RawIpOpenBsd, d, d},
        {"RawIpLinkType", RawIpLinkType, d, d},
        {"RawIpv4", RawIpv4, d, d},
        {"RawIpv6Packet", RawIpLinkType, ipv6Packet(), std::nullopt},
        {"RawIpv6PacketDltRaw", RawIp, ipv6Packet(), std::nullopt},
        {"RawIpPaddingCut", RawIp, join(shortSegment(), padding), shortSegment()},

        // Loopback.
        {"BsdLoopbackLittleEndian", BsdLoopback, loopback(inetLittle, d), d},
        {"BsdLoopbackBigEndian", BsdLoopback, loopback(inetBig, d), d},
        {"BsdLoopbackIpv6", BsdLoopback, loopback(inet6Little, ipv6Packet()), std::nullopt},
        {"OpenBsdLoopback", OpenBsdLoopback, loopback(inetBig, d), d},
        {"OpenBsdLoopbackLittleEndian", OpenBsdLoopback, loopback(inetLittle, d), std::nullopt},
        {"OpenBsdLoopbackIpv6", OpenBsdLoopback, loopback(inet6Big, ipv6Packet()), std::nullopt},

        // Frames that end inside or right after the link header.
        {"EthernetEmpty", Ethernet, {}, std::nullopt},
        {"EthernetCutInEtherType", Ethernet, firstBytes(Frames::Ethernet(ipv4, d), 13), std::nullopt},
        {"EthernetHeaderOnly", Ethernet, firstBytes(Frames::Ethernet(ipv4, d), 14), std::nullopt},
        {"EthernetCutInTag", Ethernet,
         firstBytes(taggedEthernet({vlanTag(0x8100, 100)}, ipv4, d), 16), std::nullopt},
        {"EthernetCutAfterTag", Ethernet,
         firstBytes(taggedEthernet({vlanTag(0x8100, 100)}, ipv4, d), 18), std::nullopt},
        {"CookedV1Cut", LinuxCooked, firstBytes(cookedV1(ipv4, d), 15), std::nullopt},
        {"CookedV1HeaderOnly", LinuxCooked, firstBytes(cookedV1(ipv4, d), 16), std::nullopt},
        {"CookedV2Empty", LinuxCooked2, {}, std::nullopt},
        {"CookedV2Cut", LinuxCooked2, firstBytes(cookedV2(ipv4, d), 19), std::nullopt},
        {"CookedV2HeaderOnly", LinuxCooked2, firstBytes(cookedV2(ipv4, d), 20), std::nullopt},
        {"BsdLoopbackEmpty", BsdLoopback, {}, std::nullopt},
        {"BsdLoopbackCut", BsdLoopback, firstBytes(loopback(inetLittle, d), 3), std::nullopt},
        {"BsdLoopbackHeaderOnly", BsdLoopback, inetLittle, std::nullopt},
        {"RawIpEmpty", RawIpLinkType, {}, std::nullopt},

        // Link types without a decoder, even around a good Ethernet frame.
        {"Ieee80211", 105, Frames::Ethernet(ipv4, d), std::nullopt},
        {"Radiotap", 127, Frames::Ethernet(ipv4, d), std::nullopt},
        {"User0", 147, d, std::nullopt},
    };
}

class Ipv4DatagramTest : public testing::TestWithParam<Case> {};

TEST_P(Ipv4DatagramTest, FindsTheDatagramOrNothing)
{
    const Case& c = GetParam();
    const auto found = LinkLayer::Ipv4Datagram(c.linkType, c.frame);
    if (!c.datagram) {
        EXPECT_FALSE(found.has_value()) << "found " << found->size() << " bytes";
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(Bytes(found->begin(), found->end()), *c.datagram);
    // A view into the frame, not a copy: its bytes live as long as the frame's.
    EXPECT_GE(found->data(), c.frame.data());
    EXPECT_LE(found->data() + found->size(), c.frame.data() + c.frame.size());
}

INSTANTIATE_TEST_SUITE_P(LinkLayer, Ipv4DatagramTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(LinkLayerIsSupported, AcceptsEveryLinkTypeThatYieldsDatagrams)
{
    std::set<int> decoded;
    for (const Case& c : cases()) {
        if (c.datagram)
            decoded.insert(c.linkType);
    }
    for (const int linkType : decoded)
        EXPECT_TRUE(LinkLayer::IsSupported(linkType)) << "link type " << linkType;
}

TEST(LinkLayerIsSupported, RejectsLinkTypesWithoutDecoder)
{
    // 802.11, radiotap, USER0, PPP, IEEE 802.5, and numbers next to supported ones.
    for (const int linkType : {105, 127, 147, 9, 6, 2, 100, 102, 109, 112, 114, 227, 229, 275, 277, -1})
        EXPECT_FALSE(LinkLayer::IsSupported(linkType)) << "link type " << linkType;
}

} // namespace
