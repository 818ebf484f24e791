/*
 * Assembles a pcapng file in memory. section() sets the byte order that every later put16, put32
 * and encode64 uses until the next section. Each block is framed by begin() and end(): begin()
 * writes the type and a placeholder length, and end() pads the body, writes the length after it
 * and patches the placeholder. Nothing reaches disk until close(), so tests may edit bytes()
 * first.
 */
#include "support/PcapngWriter.h"

#include <fstream>

namespace {
constexpr uint32_t sectionHeaderType = 0x0A0D0D0A;
constexpr uint32_t interfaceType = 1;
constexpr uint32_t obsoletePacketType = 2;
constexpr uint32_t simplePacketType = 3;
constexpr uint32_t enhancedPacketType = 6;
} // namespace

void PcapngWriter::put16(uint16_t value)
{
    // A big-endian section swaps the value and then pushes it low byte first, so the high byte
    // lands first. For example, 0x0102 is stored as 01 02.
    if (order_ == Order::Big)
        value = __builtin_bswap16(value);
    bytes_.push_back(uint8_t(value));
    bytes_.push_back(uint8_t(value >> 8));
}

void PcapngWriter::put32(uint32_t value)
{
    if (order_ == Order::Big)
        value = __builtin_bswap32(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes_.push_back(uint8_t(value >> shift));
}

std::vector<uint8_t> PcapngWriter::encode64(uint64_t value) const
{
    std::vector<uint8_t> bytes(8);
    for (size_t i = 0; i < 8; ++i)
        bytes[order_ == Order::Big ? 7 - i : i] = uint8_t(value >> (8 * i));
    return bytes;
}

void PcapngWriter::putBytes(std::span<const uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void PcapngWriter::pad()
{
    while (bytes_.size() % 4 != 0)
        bytes_.push_back(0);
}

size_t PcapngWriter::begin(uint32_t type)
{
    const size_t start = bytes_.size();
    put32(type);
    put32(0);
    return start;
}

void PcapngWriter::end(size_t start)
{
    pad();
    // The length counts the whole block: head, body, padding and the trailing length itself, hence
    // the +4. An empty body gives 8 + 4 = 12.
    const uint32_t length = uint32_t(bytes_.size() - start + 4);
    put32(length);
    // The placeholder from begin() is rewritten byte by byte in the same order put32 would use.
    uint32_t stored = order_ == Order::Big ? __builtin_bswap32(length) : length;
    for (int i = 0; i < 4; ++i, stored >>= 8)
        bytes_[start + 4 + size_t(i)] = uint8_t(stored);
}

void PcapngWriter::option(uint16_t code, std::span<const uint8_t> value)
{
    // An option is its code, the unpadded value length, the value, then zero padding to four
    // bytes. A 5-byte value therefore takes 4 + 8 bytes.
    put16(code);
    put16(uint16_t(value.size()));
    putBytes(value);
    pad();
}

void PcapngWriter::section(Order order, uint16_t major, uint16_t minor)
{
    order_ = order;
    const size_t start = begin(sectionHeaderType);
    // Byte-order magic: readers learn the section's order from how these four bytes appear.
    put32(0x1A2B3C4D);
    put16(major);
    put16(minor);
    put32(0xFFFFFFFF); // section length not given
    put32(0xFFFFFFFF);
    end(start);
}

void PcapngWriter::interface(const Interface& interface)
{
    const size_t start = begin(interfaceType);
    put16(uint16_t(interface.linkType));
    put16(0);
    put32(interface.snapLength);
    option(0x7123, std::vector<uint8_t>(5, 0xEE));
    if (interface.resolution)
        option(9, std::vector<uint8_t> {*interface.resolution});
    if (interface.offsetSeconds)
        option(14, encode64(uint64_t(*interface.offsetSeconds)));
    // Code 0 ends the option list.
    option(0, {});
    end(start);
}

// The time in two halves, the captured and the original length (the same:
// nothing is cut), then the bytes.
void PcapngWriter::putStampedPacket(uint64_t timestamp, std::span<const uint8_t> bytes)
{
    // High 32 bits first, then low, each in the section's byte order.
    put32(uint32_t(timestamp >> 32));
    put32(uint32_t(timestamp));
    put32(uint32_t(bytes.size()));
    put32(uint32_t(bytes.size()));
    putBytes(bytes);
}

void PcapngWriter::enhancedPacket(uint32_t interfaceId, uint64_t timestamp, std::span<const uint8_t> bytes)
{
    const size_t start = begin(enhancedPacketType);
    put32(interfaceId);
    putStampedPacket(timestamp, bytes);
    end(start);
}

void PcapngWriter::simplePacket(std::span<const uint8_t> bytes)
{
    const size_t start = begin(simplePacketType);
    put32(uint32_t(bytes.size()));
    putBytes(bytes);
    end(start);
}

void PcapngWriter::obsoletePacket(uint16_t interfaceId, uint64_t timestamp, std::span<const uint8_t> bytes)
{
    const size_t start = begin(obsoletePacketType);
    put16(interfaceId);
    put16(0); // drops
    putStampedPacket(timestamp, bytes);
    end(start);
}

void PcapngWriter::block(uint32_t type, std::span<const uint8_t> body)
{
    const size_t start = begin(type);
    putBytes(body);
    end(start);
}

bool PcapngWriter::close(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
    out.close();
    return !out.fail();
}
