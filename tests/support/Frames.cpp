/*
 * Builds test frames byte by byte. Ipv4Tcp lays out a 20-byte IPv4 header and a 20-byte TCP header
 * in one zero-filled buffer, writes multi-byte fields big-endian through put16, and computes both
 * checksums with the running-sum helpers. Ethernet puts a fixed 14-byte header in front of any
 * payload, and EthernetTcp chains the two. Each checksum is computed only after every byte it
 * covers is written, while its own field still holds the zeros it started with.
 */
#include "support/Frames.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace Frames {

namespace {

constexpr size_t ipv4HeaderLength = 20;
constexpr size_t tcpHeaderLength = 20;
constexpr uint8_t protocolTcp = 6;

std::array<uint8_t, 4> parseAddress(std::string_view text)
{
    std::array<uint8_t, 4> address {};
    const std::string copy(text);
    if (inet_pton(AF_INET, copy.c_str(), address.data()) != 1)
        throw std::invalid_argument("not an IPv4 address: " + copy);
    return address;
}

void put16(Bytes& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 8);
    bytes[at + 1] = uint8_t(value);
}

// The Internet checksum's running sum (RFC 1071) of bytes, added to sum.
uint32_t addToSum(uint32_t sum, std::span<const uint8_t> bytes)
{
    // Sums big-endian 16-bit words; an odd trailing byte counts as the high half of a word, e.g.
    // {0x01, 0x02, 0x03} adds 0x0102 + 0x0300 = 0x0402.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        sum += uint32_t(bytes[i] << 8 | bytes[i + 1]);
    if (bytes.size() % 2 == 1)
        sum += uint32_t(bytes.back() << 8);
    return sum;
}

uint16_t finishSum(uint32_t sum)
{
    // Folds carries back into the low 16 bits until none remain, e.g. 0x1FFFE becomes 0xFFFE + 0x1
    // = 0xFFFF, whose complement is 0x0000.
    while (sum >> 16 != 0)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

} // namespace

Bytes FromText(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Ipv4Tcp(std::string_view source, std::string_view destination, uint16_t sourcePort,
              uint16_t destinationPort, std::string_view payload)
{
    const auto from = parseAddress(source);
    const auto to = parseAddress(destination);
    const size_t segmentLength = tcpHeaderLength + payload.size();
    const size_t totalLength = ipv4HeaderLength + segmentLength;
    // The IPv4 total-length field has 16 bits, so the payload may be at most 65535 - 40 = 65495
    // bytes.
    if (totalLength > 0xFFFF)
        throw std::invalid_argument("payload too long for one IPv4 datagram");

    Bytes datagram(totalLength, 0);
    datagram[0] = 0x45; // version 4, header of 5 words
    put16(datagram, 2, uint32_t(totalLength));
    put16(datagram, 4, 1); // identification
    datagram[6] = 0x40; // don't fragment
    datagram[8] = 64; // time to live
    datagram[9] = protocolTcp;
    std::copy(from.begin(), from.end(), datagram.begin() + 12);
    std::copy(to.begin(), to.end(), datagram.begin() + 16);
    // Runs after both addresses are copied in; bytes 10 and 11 are still zero, as the checksum
    // requires.
    put16(datagram, 10, finishSum(addToSum(0, std::span(datagram).first(ipv4HeaderLength))));

    const size_t tcp = ipv4HeaderLength;
    put16(datagram, tcp, sourcePort);
    put16(datagram, tcp + 2, destinationPort);
    // The sequence field spans bytes 4 to 7; writing only the low two bytes leaves the upper two
    // zero, giving 1. The acknowledgement field at 8 to 11 is filled the same way.
    put16(datagram, tcp + 6, 1); // sequence number
    put16(datagram, tcp + 10, 1); // acknowledgement number
    datagram[tcp + 12] = 0x50; // header of 5 words
    datagram[tcp + 13] = 0x18; // PSH, ACK
    put16(datagram, tcp + 14, 0xFFFF); // window
    std::copy(payload.begin(), payload.end(), datagram.begin() + tcp + tcpHeaderLength);

    // The TCP checksum covers a pseudo-header of addresses, protocol and length.
    Bytes pseudo(from.begin(), from.end());
    pseudo.insert(pseudo.end(), to.begin(), to.end());
    pseudo.insert(pseudo.end(), {0, protocolTcp, uint8_t(segmentLength >> 8), uint8_t(segmentLength)});
    // The 12-byte pseudo-header has an even length, so summing it first and then the whole
    // segment, payload included, pairs the bytes exactly as one joined buffer would.
    const uint32_t sum = addToSum(addToSum(0, pseudo), std::span(datagram).subspan(tcp));
    put16(datagram, tcp + 16, finishSum(sum));
    return datagram;
}

Bytes Ethernet(uint16_t etherType, std::span<const uint8_t> payload)
{
    const uint8_t header[] = {0x02, 0, 0, 0, 0, 0x02, 0x02, 0, 0, 0, 0, 0x01,
                              uint8_t(etherType >> 8), uint8_t(etherType)};
    // Sized once and filled: GCC 12 warns falsely about growing a vector
    // made from a list.
    Bytes frame(sizeof header + payload.size());
    std::copy(std::begin(header), std::end(header), frame.begin());
    std::copy(payload.begin(), payload.end(), frame.begin() + sizeof header);
    return frame;
}

Bytes EthernetTcp(std::string_view source, std::string_view destination, uint16_t sourcePort,
                  uint16_t destinationPort, std::string_view payload)
{
    return Ethernet(0x0800, Ipv4Tcp(source, destination, sourcePort, destinationPort, payload));
}

} // namespace Frames
