#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Builders of well-formed frames for tests: real header layouts, correct
// lengths and checksums, so a frame written to a pcap file also reads back
// cleanly in other tools.
namespace Frames {

using Bytes = std::vector<uint8_t>;

// The bytes of a text, one byte per character.
Bytes FromText(std::string_view text);

// An IPv4 datagram (20-byte header, TTL 64, identification 1) carrying a TCP
// segment (20-byte header, flags PSH|ACK, sequence and acknowledgement 1)
// with payload. Addresses are dotted quads ("192.0.2.1"); an address that is
// not one throws std::invalid_argument.
Bytes Ipv4Tcp(std::string_view source, std::string_view destination, uint16_t sourcePort,
              uint16_t destinationPort, std::string_view payload);

// An Ethernet II frame: destination and source MAC addresses (02:00:00:00:00:02
// and 02:00:00:00:00:01), etherType, then payload. No padding is added.
Bytes Ethernet(uint16_t etherType, std::span<const uint8_t> payload);

// Ethernet(0x0800, Ipv4Tcp(...)).
Bytes EthernetTcp(std::string_view source, std::string_view destination, uint16_t sourcePort,
                  uint16_t destinationPort, std::string_view payload);

} // namespace Frames
