#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// What the capture helper tells the program that started it, over a Unix
// socket of type SOCK_SEQPACKET that the helper finds on its descriptor 3.
// Every message starts with a Header. The helper first answers Started; on
// success Packets messages follow, each with `count` records of a 16-bit
// length (host order) and that many bytes, and the kernel's drop count so
// far. Nothing but bytes travels: no descriptor is ever passed. The program
// ends the capture by shutting down its side for writing (the helper then
// sends End and exits) or by closing its end.
namespace CaptureChannel {

inline constexpr int HelperDescriptor = 3;
// The largest message either side sends or accepts.
inline constexpr size_t MessageCapacity = 64 * 1024;

enum class Type : uint32_t {
    Started = 1, // the capture runs (error 0), or why it could not start
    Packets = 2, // captured packets, possibly none when only the drops changed
    Error = 3,   // an error the kernel noted on the capture; it goes on
    End = 4,     // the capture is over: asked to stop (error 0), or the interface went away
};

// Where opening a capture failed.
enum class Step : uint32_t {
    None = 0,
    Request = 1,   // the command line was not a capture request
    Open = 2,      // the packet socket or its ring could not be made
    Filter = 3,    // the filter could not be attached
    Bind = 4,      // no such interface, or it could not be bound
    Privilege = 5, // the helper could not give up its privileges
};

struct Header {
    Type type;
    int32_t error;
    Step step;
    uint32_t count;
    uint64_t drops;
};
static_assert(sizeof(Header) == 24);

using RecordLength = uint16_t;

// The header of a received message; nothing when it is too short or of an unknown type.
std::optional<Header> ReadHeader(std::span<const uint8_t> message);

// Walks the records of a Packets message. A record that claims more bytes
// than the message holds ends the walk: nothing past the message is read.
class RecordReader {
public:
    RecordReader() = default;
    RecordReader(std::span<const uint8_t> message, uint32_t count);

    // The next record, or an empty optional when there is none left.
    std::optional<std::span<const uint8_t>> Next();

private:
    std::span<const uint8_t> rest_;
    uint32_t left_ = 0;
};

} // namespace CaptureChannel
