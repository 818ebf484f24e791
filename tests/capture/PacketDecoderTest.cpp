/*
 * Tests of PacketDecoder and the cPacket records it builds, each fed a hand-written IPv4 datagram.
 * They check when a record is made at all, protocol names and numbers, ports, addresses, time to
 * live and size. They also cover the three renderings of the bytes, a record that borrows the
 * caller's bytes against one that copies them, and the creation stamp. Each test decodes through a
 * fresh PacketDecoder, so no state passes between tests. The last test checks the free functions
 * AscToHex and AscToDec.
 */
#include "capture/PacketDecoder.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 20-byte IPv4 header with the given protocol, followed by payload bytes.
std::vector<uint8_t> datagram(uint8_t protocol, std::vector<uint8_t> payload = {})
{
    const uint8_t header[] = {0x45, 0, 0, 0, 0, 0, 0, 0, 64, protocol, 0, 0, 10, 0, 0, 1, 192, 168, 0, 1};
    std::vector<uint8_t> bytes(sizeof header + payload.size());
    std::copy(std::begin(header), std::end(header), bytes.begin());
    std::copy(payload.begin(), payload.end(), bytes.begin() + sizeof header);
    return bytes;
}

// Decode takes the size as int32_t. Without a BytesHeld argument the record copies the bytes, as
// the borrowing test shows, so a temporary vector may go once this returns.
std::optional<cPacket> decode(const std::vector<uint8_t>& bytes)
{
    return PacketDecoder().Decode(bytes.data(), int32_t(bytes.size()));
}

TEST(PacketDecoder, ShorterThanAHeaderGivesNoRecord)
{
    std::vector<uint8_t> bytes = datagram(6);
    // 19 bytes, one short of the fixed 20-byte header.
    bytes.pop_back();
    EXPECT_FALSE(decode(bytes).has_value());
}

struct ProtocolCase {
    uint8_t number;
    const char* name;
    bool portsRead;
};

TEST(PacketDecoder, ProtocolNamesAndWhichCarryPorts)
{
    // Every case decodes the same payload, 0xC3 0x50 0x00 0x50. Only 6 and 17 turn it into ports:
    // 0xC350 = 50000 and 0x0050 = 80. Every other number leaves both ports 0, and 41 is a number
    // the decoder has no name for.
    const ProtocolCase cases[] = {
        {0, "IP", false},    {1, "ICMP", false}, {2, "IGMP", false}, {6, "TCP-IP", true},
        {17, "UDP-IP", true}, {255, "RAW", false}, {41, "(UNKNOWN)", false},
    };
    for (const ProtocolCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packet = decode(datagram(c.number, {0xC3, 0x50, 0x00, 0x50}));
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->ProtocolName(), QString::fromLatin1(c.name));
        EXPECT_EQ(packet->ProtocolNumber(), c.number);
        EXPECT_EQ(packet->SourcePort(), c.portsRead ? 50000 : 0);
        EXPECT_EQ(packet->DestPort(), c.portsRead ? 80 : 0);
    }
}

TEST(PacketDecoder, HeaderOnlyTcpHasNoPorts)
{
    // With nothing after the header there are no port bytes, so even TCP reports both ports as 0.
    const auto packet = decode(datagram(6));
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->ProtocolName(), QStringLiteral("TCP-IP"));
    EXPECT_EQ(packet->SourcePort(), 0);
    EXPECT_EQ(packet->DestPort(), 0);
}

TEST(PacketDecoder, PortsAreReadAtByte20EvenWhenTheHeaderHasOptions)
{
    std::vector<uint8_t> bytes = datagram(6, {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD});
    bytes[0] = 0x46; // header length 24: bytes 20..23 are an option, not the ports
    const auto packet = decode(bytes);
    ASSERT_TRUE(packet.has_value());
    // The decoder ignores the header length in byte 0. It reads 0x0102 = 258 and 0x0304 = 772 from
    // bytes 20..23, not the ports at 24.
    EXPECT_EQ(packet->SourcePort(), 0x0102);
    EXPECT_EQ(packet->DestPort(), 0x0304);
}

TEST(PacketDecoder, AddressesTimeToLiveAndSize)
{
    std::vector<uint8_t> bytes = datagram(17, {0, 53, 0x9C, 0x40, 0, 8, 0, 0});
    // 255, the largest time to live, checks that the byte is read unsigned.
    bytes[8] = 255;
    bytes[12] = bytes[13] = bytes[14] = bytes[15] = 0;
    const auto packet = decode(bytes);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->SourceAddress(), QString()) << "0.0.0.0 is written as the empty text";
    EXPECT_EQ(packet->DestAddress(), QStringLiteral("192.168.0.1"));
    EXPECT_EQ(packet->TimeToLive(), 255);
    EXPECT_EQ(packet->SourcePort(), 53);
    EXPECT_EQ(packet->DestPort(), 40000);
    // The whole datagram: 20 header bytes plus 8 payload bytes = 28.
    EXPECT_EQ(packet->Size(), 28);
}

TEST(PacketDecoder, RenderingsOfTheBytes)
{
    const std::vector<uint8_t> bytes = datagram(17, {'G', 0x00, 0xE9, 0x0D, 0x0A, 1, 2, 3});
    const auto packet = decode(bytes);
    ASSERT_TRUE(packet.has_value());

    // Data3 holds the raw bytes unchanged, all 28 of them.
    ASSERT_EQ(packet->Data3().size(), 28u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), packet->Data3().begin()));

    // data() keeps every byte, including the zero at index 21 and 0xE9 at 22, so it is not cut at
    // the first zero byte.
    ASSERT_EQ(packet->data().size(), 28u);
    for (size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t>(packet->data()[i]), bytes[i]) << "character " << i;

    // Each byte is written as an unsigned decimal with no separator, then CR LF is added. 0x45
    // gives 69 and the zeros give 0, then 64, 17, 10 0 0 1 and 192 168 0 1. The payload gives 71
    // for 'G', 0, 233, 13, 10, 1, 2, 3.
    EXPECT_EQ(packet->Data2(),
              "69000000064170010001192168017102331310123\r\n");
}

// A record that borrows the caller's bytes reads exactly as one with its own
// copy, and so do its copies; one with its own copy keeps the bytes after the
// caller's change.
TEST(PacketDecoder, ABorrowingRecordReadsTheCallersBytesAndACopyingOneKeepsItsOwn)
{
    // 'G', 'E', 'T' sit at 24..26, after 20 header bytes and 4 port bytes, for a size of 27.
    std::vector<uint8_t> bytes = datagram(6, {0xC3, 0x50, 0x00, 0x50, 'G', 'E', 'T'});
    const auto copied = PacketDecoder().Decode(bytes.data(), int32_t(bytes.size()));
    const auto borrowed
        = PacketDecoder().Decode(bytes.data(), int32_t(bytes.size()), PacketDecoder::BytesHeld::Borrowed);
    ASSERT_TRUE(copied.has_value() && borrowed.has_value());
    const cPacket copyOfBorrowed = *borrowed;
    for (const cPacket* packet : {&*copied, &*borrowed, &copyOfBorrowed}) {
        EXPECT_EQ(packet->data(), copied->data());
        EXPECT_EQ(packet->Data2(), copied->Data2());
        EXPECT_EQ(packet->Size(), 27);
        EXPECT_EQ(packet->SourcePort(), 50000);
    }
    // The borrowing record points at the caller's vector itself, so that vector must stay alive
    // and unmoved while the record is read.
    EXPECT_EQ(borrowed->Data3().data(), bytes.data());

    // The change shows through the borrowing record at once, while the copying one still reads
    // GET.
    bytes[24] = 'P';
    EXPECT_EQ(borrowed->data().substr(24), "PET");
    EXPECT_EQ(copied->data().substr(24), "GET");
    cPacket owning = *borrowed;
    // setData3 gives this copy bytes of its own, so the later change to 'Q' no longer reaches it.
    owning.setData3(bytes);
    bytes[24] = 'Q';
    EXPECT_EQ(owning.data().substr(24), "PET");
}

TEST(PacketDecoder, Data2WritesDecimalsWithoutSeparators)
{
    cPacket packet;
    const uint8_t bytes[] = {69, 0, 1};
    packet.setData3(bytes);
    // Three bytes set on a default record: 69, 0 and 1 run together, then CR LF.
    EXPECT_EQ(packet.Data2(), "6901\r\n");
}

TEST(PacketDecoder, StampsTheLocalDateAndTime)
{
    // One second of slack on each side keeps a stamp that falls across a second boundary from
    // failing the check.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const auto packet = decode(datagram(6));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_TRUE(packet.has_value());
    // The record keeps date and time apart; joined, they must lie between the two readings.
    const QDateTime stamped(packet->CreatedDate(), packet->CreatedTime());
    EXPECT_LE(before, stamped);
    EXPECT_LE(stamped, after);
}

TEST(PacketRenderings, AscToHexAndAscToDec)
{
    struct Case {
        QString text;
        QString hex;
        QString dec;
    };
    // Each character becomes one byte, written as two uppercase hex digits or as a decimal, each
    // followed by a space. Characters up to 0xFF keep their value, so 0xE9 gives E9 and 233.
    // 0x20AC does not fit a byte and comes out as 00 and 0.
    const Case cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral("GET"), QStringLiteral("47 45 54 "), QStringLiteral("71 69 84 ")},
        {QString(QChar(0x0A)) + QChar(0xE9), QStringLiteral("0A E9 "), QStringLiteral("10 233 ")},
        {QString(QChar(0x20AC)), QStringLiteral("00 "), QStringLiteral("0 ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AscToHex(c.text), c.hex);
        EXPECT_EQ(AscToDec(c.text), c.dec);
    }
}

} // namespace
