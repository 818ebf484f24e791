// The capture-file reader over the formats as other programs write them:
// classic pcap in either byte order and precision, pcapng with several
// sections and interfaces, damaged files, and input that comes through a pipe.

#include "platform/CaptureFile.h"

#include "CaptureReading.h"
#include "platform/LinkLayer.h"
#include "support/Frames.h"
#include "support/PcapngWriter.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Frames::Bytes;
using testing::HasSubstr;
using Order = PcapngWriter::Order;
using Status = CaptureFile::Status;

using CaptureReading::Record;

// What the whole file gives, and why it stopped.
struct Reading {
    // Every record delivered before reading stopped, in file order.
    std::vector<Record> records;
    // Status of the final call; it is also Failed when the file did not open.
    Status last = Status::Datagram;
    // CaptureFile's error text, which names the cause and, for damage, its byte offset.
    std::string error;
};

// Opens and reads path to its end. An open failure gives no records, Status::Failed and the open
// error, so every case compares one Reading shape.
Reading readAll(const std::string& path)
{
    CaptureFile file;
    if (!file.open(path))
        return {{}, Status::Failed, file.error()};
    CaptureReading::Reading reading = CaptureReading::readAll(file);
    return {std::move(reading.records), reading.last, file.error()};
}

// An IPv4 TCP datagram carrying an HTTP GET. The source port and path set each one apart, so a
// lost, repeated or reordered record fails the comparisons.
Bytes datagram(uint16_t sourcePort, const std::string& path = "/media/clip.flv")
{
    return Frames::Ipv4Tcp("192.0.2.10", "198.51.100.20", sourcePort, 80,
                           "GET " + path + " HTTP/1.1\r\nHost: example.test\r\n\r\n");
}

Bytes join(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A Linux "any" capture's header before an IPv4 datagram.
Bytes cooked(const Bytes& datagram)
{
    return join({0, 4, 0, 1, 0, 6, 0x02, 0, 0, 0, 0, 0x01, 0, 0, 0x08, 0x00}, datagram);
}

// Overwrites path and returns false if writing or closing failed, for use in ASSERT_TRUE.
bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    return !out.fail();
}

// A classic pcap file in either byte order, with the record header of the
// chosen magic (the extended variant has eight more bytes in each).
struct ClassicPcap {
    // Written as is by header(). The default is the magic of the microsecond cases below.
    uint32_t magic = 0xa1b2c3d4;
    bool bigEndian = false;
    Bytes bytes;

    // Writes value in the chosen byte order. For example, 0x0A0B0C0D goes out as 0D 0C 0B 0A
    // little-endian or 0A 0B 0C 0D big-endian.
    void put32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
    }
    void put16(uint16_t value)
    {
        bytes.push_back(uint8_t(bigEndian ? value >> 8 : value));
        bytes.push_back(uint8_t(bigEndian ? value : value >> 8));
    }
    // The 24-byte file header: magic, version 2.4, two zero fields, a snap length of 65535, then
    // the link type.
    void header(int linkType)
    {
        put32(magic);
        put16(2);
        put16(4);
        put32(0);
        put32(0);
        put32(65535);
        put32(uint32_t(linkType));
    }
    // Appends the record header (seconds, fraction, captured length, original length =
    // frame.size()) and then the frame. captured is passed apart from the frame so a case can
    // write a length that does not match the bytes that follow.
    void add(uint32_t seconds, uint32_t fraction, const Bytes& frame, uint32_t captured)
    {
        put32(seconds);
        put32(fraction);
        put32(captured);
        put32(uint32_t(frame.size()));
        // Only the extended magic gets these eight filler bytes, which the reader has to step over
        // to reach the frame.
        if (magic == 0xa1b2cd34)
            bytes.insert(bytes.end(), 8, 0x5A);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
};

class CaptureFileFormatsTest : public testing::Test {
protected:
    // The temporary folder goes away with the fixture, so each test starts with no files.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

    QTemporaryDir dir_;
};

TEST_F(CaptureFileFormatsTest, ClassicPcapInEitherByteOrderAndEachVariantGivesTheSameRecords)
{
    // In the nanosecond cases, 250000999 ns must come out as 250000 us with the extra 999 ns
    // dropped, so all six variants give the same two records.
    const struct {
        const char* name;
        uint32_t magic;
        bool bigEndian;
        uint32_t fraction;
    } cases[] = {
        {"little, microseconds", 0xa1b2c3d4, false, 250000},
        {"big, microseconds", 0xa1b2c3d4, true, 250000},
        {"little, nanoseconds", 0xa1b23c4d, false, 250000999},
        {"big, nanoseconds", 0xa1b23c4d, true, 250000999},
        {"little, extended record headers", 0xa1b2cd34, false, 250000},
        {"big, extended record headers", 0xa1b2cd34, true, 250000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClassicPcap pcap {c.magic, c.bigEndian, {}};
        pcap.header(LinkLayer::Ethernet);
        const Bytes frame = Frames::Ethernet(0x0800, datagram(40000));
        pcap.add(1700000000, c.fraction, frame, uint32_t(frame.size()));
        // The captured length reuses the first frame's size, which fits because the two datagrams
        // differ only in source port.
        pcap.add(1700000001, c.fraction, Frames::Ethernet(0x0800, datagram(40001)), uint32_t(frame.size()));
        ASSERT_TRUE(writeFile(path("classic.pcap"), pcap.bytes));

        const Reading reading = readAll(path("classic.pcap"));
        // Records hold the IPv4 datagram alone, without the Ethernet header the file stores around
        // it.
        const std::vector<Record> expected = {{1700000000, 250000, datagram(40000)},
                                              {1700000001, 250000, datagram(40001)}};
        EXPECT_EQ(reading.records, expected);
        EXPECT_EQ(reading.last, Status::End) << reading.error;
    }
}

TEST_F(CaptureFileFormatsTest, APcapRecordLongerThanAnyCaptureIsDamageNamedByItsPlace)
{
    ClassicPcap pcap;
    pcap.header(LinkLayer::Ethernet);
    const Bytes frame = Frames::Ethernet(0x0800, datagram(40000));
    pcap.add(1700000000, 1, frame, uint32_t(frame.size()));
    // Offset where record 2 starts, which the error must name.
    const size_t second = pcap.bytes.size();
    // A length field hit by damage: the record would swallow the rest of the file.
    pcap.add(1700000000, 2, frame, 0x7FFFFFF0);
    ASSERT_TRUE(writeFile(path("damaged.pcap"), pcap.bytes));

    const Reading reading = readAll(path("damaged.pcap"));
    // The good first record still arrives before the failure.
    EXPECT_EQ(reading.records, (std::vector<Record> {{1700000000, 1, datagram(40000)}}));
    EXPECT_EQ(reading.last, Status::Failed);
    EXPECT_THAT(reading.error, HasSubstr("record 2 at byte " + std::to_string(second)));
    EXPECT_THAT(reading.error, HasSubstr("damaged"));
}

// Two sections in opposite byte orders. The first has an Ethernet and a
// Linux-cooked interface with different time resolutions, and blocks of
// kinds the reader passes over; the second starts its interfaces afresh,
// with a binary resolution and a time offset, and uses all three packet
// blocks.
TEST_F(CaptureFileFormatsTest, PcapngSectionsAndInterfacesOfEveryKindGiveTheirDatagramsInFileOrder)
{
    PcapngWriter pcapng;
    pcapng.section(Order::Little);
    pcapng.interface({.linkType = LinkLayer::Ethernet});
    // Resolution 9 means nanoseconds, so 1700000001'987654321 below reads as 1700000001 s and
    // 987654 us.
    pcapng.interface({.linkType = LinkLayer::LinuxCooked, .resolution = 9});
    pcapng.block(4, Bytes(12, 0)); // name resolution
    // At this interface's resolution the timestamp counts microseconds: 1700000000 s and 123456
    // us.
    pcapng.enhancedPacket(0, 1700000000'123456, Frames::Ethernet(0x0800, datagram(1)));
    pcapng.enhancedPacket(1, 1700000001'987654321, cooked(datagram(2)));
    pcapng.block(0x40000BAD, Bytes(7, 0xAB)); // a block of a type of its own
    // An IPv6 frame is read past but not delivered, so it has no expected record.
    pcapng.enhancedPacket(0, 1700000002'000001, Frames::Ethernet(0x86DD, Bytes(40, 0x60)));
    pcapng.block(5, Bytes(20, 0)); // interface statistics
    // A new section starts interface numbering afresh, so interface 0 below is the raw IP one, not
    // the Ethernet one.
    pcapng.section(Order::Big);
    // 0x80 | 20 is a binary resolution of 2^-20 s. The offset adds 100 s to each time, and
    // snapLength 30 cuts every packet of this section to 30 bytes.
    pcapng.interface({.linkType = LinkLayer::RawIpLinkType, .snapLength = 30, .resolution = 0x80 | 20,
                      .offsetSeconds = 100});
    // (1700000003 << 20) | (1 << 19) is 1700000003 s plus half a second. With the offset that is
    // 1700000103 s and 500000 us.
    pcapng.enhancedPacket(0, (uint64_t(1700000003) << 20) | (1 << 19), datagram(3));
    pcapng.simplePacket(datagram(4));
    // 1700000004 s plus the 100 s offset gives 1700000104 s and 0 us.
    pcapng.obsoletePacket(0, uint64_t(1700000004) << 20, datagram(5));
    ASSERT_TRUE(pcapng.close(path("sections.pcapng")));

    const Reading reading = readAll(path("sections.pcapng"));
    // Keeps the first 30 bytes, the second section's snap length.
    const auto cut = [](const Bytes& bytes) { return Bytes(bytes.begin(), bytes.begin() + 30); };
    const std::vector<Record> expected = {
        {1700000000, 123456, datagram(1)},
        {1700000001, 987654, datagram(2)},
        {1700000103, 500000, cut(datagram(3))},
        // A simple packet block has no time.
        {0, 0, cut(datagram(4))},
        {1700000104, 0, cut(datagram(5))},
    };
    EXPECT_EQ(reading.records, expected);
    EXPECT_EQ(reading.last, Status::End) << reading.error;
}

// A time offset hit by damage wraps like a clock, so the sanitizers find no
// overflow, and the packet is still read.
TEST_F(CaptureFileFormatsTest, AnOffsetTooLargeForAnyClockWrapsInsteadOfOverflowing)
{
    PcapngWriter pcapng;
    pcapng.section(Order::Little);
    // Resolution 0 counts whole seconds, so the packet's time is 10 s plus the largest int64
    // offset.
    pcapng.interface({.linkType = LinkLayer::RawIpLinkType, .resolution = 0,
                      .offsetSeconds = std::numeric_limits<int64_t>::max()});
    pcapng.enhancedPacket(0, 10, datagram(1));
    ASSERT_TRUE(pcapng.close(path("offset.pcapng")));

    const Reading reading = readAll(path("offset.pcapng"));
    // INT64_MAX + 10 wraps modulo 2^64 to INT64_MIN + 9, which is the time the reader must give.
    EXPECT_EQ(reading.records, (std::vector<Record> {{std::numeric_limits<int64_t>::min() + 9, 0, datagram(1)}}));
}

// The file: an interface, one good packet, then the block a case damages.
struct Damage {
    const char* name;
    // Appends the damaged block after the good packet.
    std::function<void(PcapngWriter&)> write;
    // Text the error must contain.
    const char* says;
};

TEST_F(CaptureFileFormatsTest, APcapngFileDamagedAfterItsFirstPacketGivesThatPacketThenSaysWhereTheDamageIs)
{
    const Bytes good = Frames::Ethernet(0x0800, datagram(1));
    // Overwrites the little-endian total length, the four bytes after the block type, of the block
    // starting at offset at.
    const auto setLength = [](PcapngWriter& w, size_t at, uint32_t length) {
        for (int i = 0; i < 4; ++i)
            w.bytes()[at + 4 + size_t(i)] = uint8_t(length >> (8 * i));
    };
    // Every case's damage starts right after the good packet. In the last case, a decimal
    // resolution of 20 means units of 10^-20 s, and 10^20 exceeds 2^64 (about 1.8 x 10^19).
    const Damage cases[] = {
        {"cut inside a block",
         [&](PcapngWriter& w) {
             w.enhancedPacket(0, 2, good);
             // Drops the last 10 bytes, so the block ends before its stated length.
             w.bytes().resize(w.bytes().size() - 10);
         },
         "truncated"},
        {"lengths at the two ends differ",
         [&](PcapngWriter& w) {
             w.enhancedPacket(0, 2, good);
             // Changes the last byte written, which belongs to the block's trailing copy of its
             // length, so that copy no longer equals the leading one.
             w.bytes().back() ^= 0x04;
         },
         "ends with another length"},
        {"a length no block has", [&](PcapngWriter& w) {
             const size_t at = w.bytes().size();
             w.enhancedPacket(0, 2, good);
             // 0x7FFFFFF0 reaches far past the end of this file.
             setLength(w, at, 0x7FFFFFF0);
         },
         "the file is damaged"},
        {"a length that is not a multiple of four", [&](PcapngWriter& w) {
             const size_t at = w.bytes().size();
             w.enhancedPacket(0, 2, good);
             // 13 is not a multiple of four, which every block length must be.
             setLength(w, at, 13);
         },
         "the file is damaged"},
        {"a packet of an interface never described", [&](PcapngWriter& w) { w.enhancedPacket(5, 2, good); },
         "interface 5"},
        {"more captured bytes than the block holds",
         [&](PcapngWriter& w) {
             const size_t at = w.bytes().size();
             w.enhancedPacket(0, 2, good);
             // Byte 20 of an enhanced packet block is the low byte of its captured length. Setting
             // it to 0xFF is expected to make the length exceed what the block holds.
             w.bytes()[at + 20] = 0xFF;
         },
         "more than its block holds"},
        {"a section header without its byte-order mark",
         [&](PcapngWriter& w) {
             const size_t at = w.bytes().size();
             w.section(Order::Little);
             // Byte 8 of a section header starts its byte-order magic. Clearing that byte leaves a
             // mark the reader does not recognise.
             w.bytes()[at + 8] = 0;
         },
         "byte-order mark"},
        {"a time resolution beyond 64 bits", [&](PcapngWriter& w) { w.interface({.resolution = 20}); },
         "time resolution"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        PcapngWriter pcapng;
        pcapng.section(Order::Little);
        pcapng.interface({.linkType = LinkLayer::Ethernet});
        pcapng.enhancedPacket(0, 1, good);
        // Offset of the first damaged byte, which every error must name.
        const size_t damaged = pcapng.bytes().size();
        c.write(pcapng);
        ASSERT_TRUE(pcapng.close(path("damaged.pcapng")));

        const Reading reading = readAll(path("damaged.pcapng"));
        // Timestamp 1 at microsecond resolution is 0 s and 1 us.
        EXPECT_EQ(reading.records, (std::vector<Record> {{0, 1, datagram(1)}}));
        EXPECT_EQ(reading.last, Status::Failed);
        EXPECT_THAT(reading.error, HasSubstr(c.says));
        EXPECT_THAT(reading.error, HasSubstr("at byte " + std::to_string(damaged)));
    }
}

TEST_F(CaptureFileFormatsTest, APcapngFileThatCannotBeReadFromItsStartFailsToOpenWithItsReason)
{
    const Bytes frame = Frames::Ethernet(0x0800, datagram(1));
    // A packet ahead of any interface, a section with no interface, version 2.0 and a first
    // interface of link type 105 each make open() itself fail.
    const struct {
        const char* name;
        std::function<void(PcapngWriter&)> write;
        const char* says;
    } cases[] = {
        {"a packet before any interface", [&](PcapngWriter& w) {
             w.section(Order::Big);
             w.enhancedPacket(0, 1, frame);
             // The interface comes only after the packet, too late for it.
             w.interface({});
         },
         "before any interface"},
        {"no interface at all", [&](PcapngWriter& w) { w.section(Order::Big); }, "no interface"},
        {"a version to come", [&](PcapngWriter& w) { w.section(Order::Little, 2, 0); }, "version 2.0"},
        {"a first interface of a link type not read",
         [&](PcapngWriter& w) {
             w.section(Order::Little);
             w.interface({.linkType = 105});
         },
         "unsupported link type 105"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PcapngWriter pcapng;
        c.write(pcapng);
        ASSERT_TRUE(pcapng.close(path("unreadable.pcapng")));
        CaptureFile file;
        // No record is read from any of these files; the reason is in error() right after open().
        EXPECT_FALSE(file.open(path("unreadable.pcapng")));
        EXPECT_THAT(file.error(), HasSubstr(c.says));
    }
}

// A later interface of a link type the reader does not take is passed over,
// as frames of other protocols are.
TEST_F(CaptureFileFormatsTest, PacketsOfALaterInterfaceOfAnUnreadLinkTypeArePassedOver)
{
    PcapngWriter pcapng;
    pcapng.section(Order::Little);
    pcapng.interface({.linkType = LinkLayer::Ethernet});
    pcapng.interface({.linkType = 105});
    // Interface 1 has link type 105, so this packet is skipped without an error and reading goes
    // on.
    pcapng.enhancedPacket(1, 1, datagram(1));
    pcapng.enhancedPacket(0, 2, Frames::Ethernet(0x0800, datagram(2)));
    ASSERT_TRUE(pcapng.close(path("wifi.pcapng")));

    const Reading reading = readAll(path("wifi.pcapng"));
    EXPECT_EQ(reading.records, (std::vector<Record> {{0, 2, datagram(2)}}));
    EXPECT_EQ(reading.last, Status::End) << reading.error;
}

// Feeds a file into a named pipe from another thread, so the reader meets it
// as it meets standard input: no size, arriving in pieces.
class PipeFeeder {
public:
    // Opening a FIFO for writing blocks until a reader opens it. The copy therefore runs on its
    // own thread while the test thread opens the pipe for reading.
    PipeFeeder(const std::string& pipe, const std::string& source)
        : thread_([pipe, source] {
            std::ifstream in(source, std::ios::binary);
            std::ofstream out(pipe, std::ios::binary);
            // Copies the whole file. The pipe closes when out is destroyed, which the reader sees
            // as end of input.
            out << in.rdbuf();
        })
    {
    }
    // Joins the writer, so each scoped block below ends only after the whole file has been
    // written.
    ~PipeFeeder() { thread_.join(); }

private:
    std::thread thread_;
};

// Records that straddle the parts of the file mapped one after the other,
// and a block larger than a pipe's read buffer that also crosses from one
// part into the next, read the same way from the file and through a pipe.
TEST_F(CaptureFileFormatsTest, ALargeFileReadsTheSameFromDiskAndThroughAPipe)
{
    PcapngWriter pcapng;
    pcapng.section(Order::Little);
    pcapng.interface({.linkType = LinkLayer::Ethernet});
    std::vector<Record> expected;
    uint16_t i = 0;
    // Appends records until the buffer reaches size bytes. Paths of i % 1400 'x's give records of
    // many lengths, so their boundaries fall at varied offsets and some straddle the mapped parts.
    const auto addRecordsUpTo = [&](size_t size) {
        for (; pcapng.bytes().size() < size; ++i) {
            const Bytes d = datagram(i, "/media/" + std::string(size_t(i % 1400), 'x') + ".flv");
            pcapng.enhancedPacket(0, i, Frames::Ethernet(0x0800, d));
            // Timestamp i counts microseconds. Since a uint16_t is always below 10^6, the record
            // is 0 s and i us.
            expected.push_back({0, long(i), d});
        }
    };
    // About 3 MiB of records, then a 3 MiB block of an unknown type the reader must skip whole,
    // then records up to about 13 MiB.
    addRecordsUpTo(3 << 20);
    pcapng.block(0x40000BAD, Bytes(3 << 20, 0x11));
    addRecordsUpTo(13 << 20);
    ASSERT_TRUE(pcapng.close(path("large.pcapng")));
    // The FIFO the feeder writes into.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);

    const Reading fromDisk = readAll(path("large.pcapng"));
    EXPECT_EQ(fromDisk.last, Status::End) << fromDisk.error;
    // On failure, comparing with == prints only the record counts instead of thousands of records.
    EXPECT_TRUE(fromDisk.records == expected) << fromDisk.records.size() << " of " << expected.size();
    Reading fromPipe;
    {
        // The scope makes the feeder's thread join before the results are checked.
        PipeFeeder feeder(path("pipe"), path("large.pcapng"));
        fromPipe = readAll(path("pipe"));
    }
    EXPECT_EQ(fromPipe.last, Status::End) << fromPipe.error;
    EXPECT_TRUE(fromPipe.records == expected) << fromPipe.records.size() << " of " << expected.size();
}

TEST_F(CaptureFileFormatsTest, APipeThatEndsInsideARecordGivesWhatCameBeforeAndSaysWhere)
{
    ClassicPcap pcap;
    pcap.header(LinkLayer::Ethernet);
    const Bytes frame = Frames::Ethernet(0x0800, datagram(40000));
    pcap.add(1700000000, 1, frame, uint32_t(frame.size()));
    const size_t second = pcap.bytes.size();
    pcap.add(1700000000, 2, frame, uint32_t(frame.size()));
    // Cuts the last 5 bytes, inside the second record's frame.
    pcap.bytes.resize(pcap.bytes.size() - 5);
    ASSERT_TRUE(writeFile(path("cut.pcap"), pcap.bytes));
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);

    Reading reading;
    {
        PipeFeeder feeder(path("pipe"), path("cut.pcap"));
        reading = readAll(path("pipe"));
    }
    EXPECT_EQ(reading.records, (std::vector<Record> {{1700000000, 1, datagram(40000)}}));
    EXPECT_EQ(reading.last, Status::Failed);
    // The pipe gives no size, yet the message still names the record and its offset.
    EXPECT_THAT(reading.error, HasSubstr("truncated file: record 2 at byte " + std::to_string(second)));
}

} // namespace
