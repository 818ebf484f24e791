/*
 * Streams a classic pcap file straight to disk. The constructor writes the global header, each
 * add() appends a record header followed by the frame, and close() reports whether the stream ever
 * failed. put16 and put32 write each field lowest byte first and add its length to size_, so
 * size() is always the next record's offset.
 */
#include "support/PcapWriter.h"

namespace {
constexpr uint32_t microMagic = 0xA1B2C3D4;
constexpr uint32_t nanoMagic = 0xA1B23C4D;
} // namespace

PcapWriter::PcapWriter(const std::string& path, int linkType, Precision precision, uint32_t snapLength)
    : out_(path, std::ios::binary | std::ios::trunc)
{
    // The magic tells readers whether the second timestamp field holds micro- or nanoseconds.
    put32(precision == Precision::Nano ? nanoMagic : microMagic);
    put16(2); // version 2.4
    // Minor version, completing 2.4.
    put16(4);
    put32(0); // time zone offset
    put32(0); // timestamp accuracy
    put32(snapLength);
    put32(uint32_t(linkType));
}

PcapWriter::~PcapWriter()
{
    close();
}

void PcapWriter::add(uint32_t seconds, uint32_t fraction, std::span<const uint8_t> bytes)
{
    add(seconds, fraction, bytes, uint32_t(bytes.size()));
}

void PcapWriter::add(uint32_t seconds, uint32_t fraction, std::span<const uint8_t> bytes,
                     uint32_t originalLength)
{
    put32(seconds);
    put32(fraction);
    // Captured length is the number of bytes actually stored; originalLength may be larger.
    put32(uint32_t(bytes.size()));
    put32(originalLength);
    out_.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    size_ += bytes.size();
}

bool PcapWriter::close()
{
    // A file that could not be created, or a failed write or flush, leaves failbit set.
    if (out_.is_open())
        out_.close();
    return !out_.fail();
}

void PcapWriter::put32(uint32_t value)
{
    // Lowest byte first whatever the host order, matching the little-endian magic.
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    out_.write(bytes, 4);
    size_ += 4;
}

void PcapWriter::put16(uint16_t value)
{
    const char bytes[2] = {char(value), char(value >> 8)};
    out_.write(bytes, 2);
    size_ += 2;
}
