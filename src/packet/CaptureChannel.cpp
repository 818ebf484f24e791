/*
 * Reads a message made of a fixed header and then count length-prefixed records. Each record is a
 * native-order RecordLength followed by that many bytes. Next hands the records out one by one.
 */
#include "packet/CaptureChannel.h"

#include <cstring>

namespace CaptureChannel {

std::optional<Header> ReadHeader(std::span<const uint8_t> message)
{
    if (message.size() < sizeof(Header))
        return std::nullopt;
    Header header {};
    // memcpy reads the header whatever the buffer's alignment. Unknown types are refused.
    std::memcpy(&header, message.data(), sizeof header);
    switch (header.type) {
    case Type::Started:
    case Type::Packets:
    case Type::Error:
    case Type::End:
        return header;
    }
    return std::nullopt;
}

RecordReader::RecordReader(std::span<const uint8_t> message, uint32_t count)
    : rest_(message.subspan(sizeof(Header)))
    , left_(count)
{
}

std::optional<std::span<const uint8_t>> RecordReader::Next()
{
    if (left_ == 0 || rest_.size() < sizeof(RecordLength))
        return std::nullopt;
    RecordLength length = 0;
    std::memcpy(&length, rest_.data(), sizeof length);
    rest_ = rest_.subspan(sizeof length);
    // A length past the end stops every later read.
    if (length > rest_.size()) {
        left_ = 0;
        return std::nullopt;
    }
    --left_;
    const std::span<const uint8_t> record = rest_.first(length);
    rest_ = rest_.subspan(length);
    return record;
}

} // namespace CaptureChannel
