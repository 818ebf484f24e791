// The framing of the companion's messages: bodies come out whole whatever
// the chunks the bytes arrive in; a length of 0 or above the limit stops the
// stream for good, before any of the announced bytes is held.
#include "CompanionTestSupport.h"

#include "companion/MessageFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

namespace {

using CompanionTest::Frame;
using CompanionTest::Header;
using Fault = MessageFrame::Decoder::Fault;

// One stream: the chunks fed in order, the bodies expected out, the fault expected at the end, and
// whether a partial frame should still be held then.
struct Case {
    const char* label;
    std::vector<QByteArray> chunks;
    std::vector<QByteArray> bodies;
    Fault fault;
    bool partial;
};

// gtest prints a failing Case by this label instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.label;
}

const QByteArray Ping = R"({"type":"ping"})";
const QByteArray Media = R"({"type":"media","url":"https://cdn.example/a.mp4"})";
// A body of exactly MaxLength bytes, the largest one a frame may carry.
const QByteArray Largest(MessageFrame::MaxLength, 'x');

struct Decoded {
    std::vector<QByteArray> bodies;
    Fault fault = Fault::None;
    bool partial = false;
};

// Feeds the chunks in turn and drains every body Next gives after each one; the fault and the
// partial state are read once the last chunk is in.
Decoded Decode(const std::vector<QByteArray>& chunks)
{
    MessageFrame::Decoder decoder;
    Decoded decoded;
    for (const QByteArray& chunk : chunks) {
        decoder.Feed(chunk);
        while (std::optional<QByteArray> body = decoder.Next())
            decoded.bodies.push_back(*body);
    }
    decoded.fault = decoder.fault();
    decoded.partial = decoder.HoldsPartialFrame();
    return decoded;
}

// The same bytes, one at a time.
std::vector<QByteArray> Bytewise(const std::vector<QByteArray>& chunks)
{
    // One one-byte array per byte, so every header and body is split at each possible point.
    std::vector<QByteArray> bytes;
    for (const QByteArray& chunk : chunks) {
        for (const char c : chunk)
            bytes.emplace_back(1, c);
    }
    return bytes;
}

class FrameDecoding : public testing::TestWithParam<Case> {};

TEST_P(FrameDecoding, YieldsWholeBodiesOrAFault)
{
    const Case& c = GetParam();
    const Decoded decoded = Decode(c.chunks);
    EXPECT_EQ(decoded.bodies, c.bodies);
    EXPECT_EQ(decoded.fault, c.fault);
    EXPECT_EQ(decoded.partial, c.partial);
    // However the bytes are cut, the outcome is the same.
    const Decoded bytewise = Decode(Bytewise(c.chunks));
    EXPECT_EQ(bytewise.bodies, c.bodies);
    EXPECT_EQ(bytewise.fault, c.fault);
    EXPECT_EQ(bytewise.partial, c.partial);
}

// Each label becomes a test name; the cases with a good frame after a faulty header show that
// nothing after a fault is yielded.
INSTANTIATE_TEST_SUITE_P(
    Streams, FrameDecoding,
    testing::Values(
        Case {"one_whole_frame", {Frame(Ping)}, {Ping}, Fault::None, false},
        Case {"header_cut_in_two", {Frame(Ping).left(2), Frame(Ping).mid(2)}, {Ping}, Fault::None, false},
        Case {"body_cut_in_two", {Frame(Ping).left(7), Frame(Ping).mid(7)}, {Ping}, Fault::None, false},
        Case {"two_frames_in_one_chunk", {Frame(Ping) + Frame(Media)}, {Ping, Media}, Fault::None, false},
        Case {"a_frame_and_a_half", {Frame(Ping) + Frame(Media).left(9), Frame(Media).mid(9)}, {Ping, Media}, Fault::None,
              false},
        Case {"the_largest_body", {Frame(Largest)}, {Largest}, Fault::None, false},
        Case {"zero_length", {Header(0) + Frame(Ping)}, {}, Fault::EmptyMessage, false},
        Case {"one_byte_over_the_limit", {Header(MessageFrame::MaxLength + 1)}, {}, Fault::TooLarge, false},
        Case {"four_gibibytes_announced", {Header(0xFFFFFFFFu)}, {}, Fault::TooLarge, false},
        Case {"bodies_before_a_fault_are_kept", {Frame(Ping) + Header(MessageFrame::MaxLength + 1) + Frame(Media)}, {Ping},
              Fault::TooLarge, false},
        Case {"nothing_is_taken_after_a_fault", {Header(0), Frame(Media), Frame(Ping)}, {}, Fault::EmptyMessage, false},
        Case {"cut_inside_the_header", {Frame(Ping).left(3)}, {}, Fault::None, true},
        Case {"cut_inside_the_body", {Frame(Ping).chopped(1)}, {}, Fault::None, true},
        Case {"nothing_at_all", {}, {}, Fault::None, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

TEST(FrameEncoding, LengthInThisMachinesByteOrderThenCompactJson)
{
    const QByteArray frame = MessageFrame::Encode({{QStringLiteral("type"), QStringLiteral("ping")}});
    // Ping is compact JSON, so the frame is the header plus exactly those bytes.
    ASSERT_EQ(frame.size(), MessageFrame::HeaderSize + Ping.size());
    uint32_t length = 0;
    // The length is read back by memcpy in this machine's byte order, as Encode writes it.
    std::memcpy(&length, frame.constData(), sizeof length);
    EXPECT_EQ(length, uint32_t(Ping.size()));
    EXPECT_EQ(frame.mid(MessageFrame::HeaderSize), Ping);
}

} // namespace
