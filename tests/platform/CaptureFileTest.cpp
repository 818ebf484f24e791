/*
 * Checks CaptureFile on classic pcap files written by PcapWriter. After open(), each next() gives
 * the IPv4 datagram of a frame, without its link header or padding, together with the time in
 * seconds and microseconds; frames of other protocols are passed over. Cases cover snap-length
 * cuts, nanosecond times, every supported link type, files that fail to open, files cut at various
 * points and files with no IPv4. The last cases compare pcapng input against an equal pcap file
 * and against a public capture. Records are gathered through CaptureReading::readAll, which also
 * keeps the last status.
 */
#include "platform/CaptureFile.h"

#include "CaptureReading.h"
#include "platform/LinkLayer.h"
#include "support/Frames.h"
#include "support/PcapWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Frames::Bytes;
using testing::HasSubstr;
using Status = CaptureFile::Status;

using CaptureReading::Reading;
using CaptureReading::Record;
using CaptureReading::readAll;

Bytes join(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Built once and returned by reference, so the files and the expected records use the same bytes.
const Bytes& requestDatagram()
{
    static const Bytes datagram = Frames::Ipv4Tcp("192.0.2.10", "198.51.100.20", 40000, 80,
        "GET /media/clip.flv HTTP/1.1\r\nHost: example.test\r\n\r\n");
    return datagram;
}

const Bytes& ackDatagram()
{
    // A bare acknowledgement: IPv4 and TCP headers only, 40 bytes, with no payload.
    static const Bytes datagram = Frames::Ipv4Tcp("198.51.100.20", "192.0.2.10", 80, 40000, "");
    return datagram;
}

const Bytes& responseDatagram()
{
    static const Bytes datagram = Frames::Ipv4Tcp("198.51.100.20", "192.0.2.10", 80, 40000,
        "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: 3\r\n\r\nFLV");
    return datagram;
}

// A 40-byte IPv6 header (version 6, next header 59, meaning none, hop limit 64) in an Ethernet
// frame, which the reader must pass over.
Bytes ipv6Frame()
{
    Bytes packet(40, 0);
    packet[0] = 0x60;
    packet[6] = 59;
    packet[7] = 64;
    return Frames::Ethernet(0x86DD, packet);
}

// An ARP frame, another protocol the reader must skip.
Bytes arpFrame()
{
    const Bytes request = {0, 1, 0x08, 0x00, 6, 4, 0, 1, 0x02, 0, 0, 0, 0, 0x01,
                           192, 0, 2, 1, 0, 0, 0, 0, 0, 0, 192, 0, 2, 10};
    return Frames::Ethernet(0x0806, request);
}

class CaptureFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()) << dir_.errorString().toStdString(); }

    std::string path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

    QTemporaryDir dir_;
};

TEST_F(CaptureFileTest, DeliversIpv4DatagramsInOrderWithTheirTimesAndBytes)
{
    const std::string file = path("mixed.pcap");
    PcapWriter pcap(file, LinkLayer::Ethernet);
    pcap.add(1700000000, 123456, Frames::Ethernet(0x0800, requestDatagram()));
    pcap.add(1700000000, 200000, arpFrame());
    // Ethernet pads the 40-byte acknowledgement to its 60-byte minimum frame.
    pcap.add(1700000001, 7, join(Frames::Ethernet(0x0800, ackDatagram()), Bytes(6, 0)));
    pcap.add(1700000001, 8, ipv6Frame());
    pcap.add(1700000002, 999999, Frames::Ethernet(0x0800, responseDatagram()));
    ASSERT_TRUE(pcap.close());

    CaptureFile capture;
    ASSERT_TRUE(capture.open(file)) << capture.error();
    const Reading reading = readAll(capture);

    // The ARP and IPv6 frames give no records. The acknowledgement comes back at its 40-byte IPv4
    // length, without the 6 padding bytes.
    const std::vector<Record> expected = {
        {1700000000, 123456, requestDatagram()},
        {1700000001, 7, ackDatagram()},
        {1700000002, 999999, responseDatagram()},
    };
    EXPECT_EQ(reading.records, expected);
    EXPECT_EQ(reading.last, Status::End) << capture.error();
    // The end stays the end, and progress reports reach the whole file.
    CaptureFile::Datagram datagram;
    EXPECT_EQ(capture.next(datagram), Status::End);
    // size() is the file's length on disk, and position() reaches it once the end has been read.
    EXPECT_EQ(capture.size(), QFileInfo(QString::fromStdString(file)).size());
    EXPECT_EQ(capture.position(), capture.size());
}

TEST_F(CaptureFileTest, KeepsOnlyTheCapturedPartOfAFrameCutBySnapLength)
{
    const std::string file = path("snapped.pcap");
    const Bytes frame = Frames::Ethernet(0x0800, requestDatagram());
    // The 14-byte Ethernet header plus the first 40 bytes of the datagram.
    const uint32_t kept = 14 + 40;
    PcapWriter pcap(file, LinkLayer::Ethernet, PcapWriter::Precision::Micro, kept);
    // Stores only the kept bytes while recording the full frame size as the original length.
    pcap.add(1700000000, 1, std::span(frame).first(kept), uint32_t(frame.size()));
    ASSERT_TRUE(pcap.close());

    CaptureFile capture;
    ASSERT_TRUE(capture.open(file)) << capture.error();
    const Reading reading = readAll(capture);
    const Bytes expected(requestDatagram().begin(), requestDatagram().begin() + 40);
    EXPECT_EQ(reading.records, (std::vector<Record> {{1700000000, 1, expected}}));
    EXPECT_EQ(reading.last, Status::End) << capture.error();
}

TEST_F(CaptureFileTest, GivesNanosecondTimestampsInMicroseconds)
{
    const std::string file = path("nano.pcap");
    PcapWriter pcap(file, LinkLayer::Ethernet, PcapWriter::Precision::Nano);
    // 123456789 ns becomes 123456 us: the last three digits are dropped, not rounded.
    pcap.add(1700000000, 123456789, Frames::Ethernet(0x0800, requestDatagram()));
    pcap.add(1700000000, 999999999, Frames::Ethernet(0x0800, ackDatagram()));
    ASSERT_TRUE(pcap.close());

    CaptureFile capture;
    ASSERT_TRUE(capture.open(file)) << capture.error();
    const Reading reading = readAll(capture);
    ASSERT_EQ(reading.records.size(), 2u);
    EXPECT_EQ(reading.records[0].seconds, 1700000000);
    EXPECT_EQ(reading.records[0].micros, 123456);
    EXPECT_EQ(reading.records[1].seconds, 1700000000);
    // 999999999 ns stays in the same second as 999999 us rather than rounding up to the next
    // second.
    EXPECT_EQ(reading.records[1].micros, 999999);
}

// Each supported link type, with a frame of another protocol before the datagram.
struct LinkCase {
    const char* name;
    int linkType;
    // Written first, it must give no record.
    Bytes otherFrame;
    Bytes datagramFrame;
};

// Lets gtest print a case by its name.
void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<LinkCase> linkCases()
{
    const Bytes& d = requestDatagram();
    const Bytes ipv6Ethernet = ipv6Frame();
    const Bytes ipv6(ipv6Ethernet.begin() + 14, ipv6Ethernet.end());
    // Linux cooked v1 puts the protocol after these 14 bytes; v2 puts it before these 18 bytes, as
    // the joins below show.
    const Bytes cookedV1 = {0, 4, 0, 1, 0, 6, 0x02, 0, 0, 0, 0, 0x01, 0, 0};
    const Bytes cookedV2 = {0, 0, 0, 0, 0, 1, 0, 1, 4, 6, 0x02, 0, 0, 0, 0, 0x01, 0, 0};
    // The loopback types put the value 2 before the datagram, little-endian for BsdLoopback and
    // big-endian for OpenBsdLoopback. RawIp and RawIpv4 have no link header at all.
    return {
        {"Ethernet", LinkLayer::Ethernet, arpFrame(), Frames::Ethernet(0x0800, d)},
        {"BsdLoopback", LinkLayer::BsdLoopback, join({30, 0, 0, 0}, ipv6), join({2, 0, 0, 0}, d)},
        {"OpenBsdLoopback", LinkLayer::OpenBsdLoopback, join({0, 0, 0, 24}, ipv6), join({0, 0, 0, 2}, d)},
        {"RawIp", LinkLayer::RawIpLinkType, ipv6, d},
        {"RawIpv4", LinkLayer::RawIpv4, ipv6, d},
        {"LinuxCooked", LinkLayer::LinuxCooked, join(join(cookedV1, {0x86, 0xDD}), ipv6),
         join(join(cookedV1, {0x08, 0x00}), d)},
        {"LinuxCooked2", LinkLayer::LinuxCooked2, join(join({0x86, 0xDD}, cookedV2), ipv6),
         join(join({0x08, 0x00}, cookedV2), d)},
    };
}

class CaptureFileLinkTypeTest : public CaptureFileTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(CaptureFileLinkTypeTest, ReadsTheDatagramsOfEachSupportedLinkType)
{
    const LinkCase& c = GetParam();
    const std::string file = path("link.pcap");
    PcapWriter pcap(file, c.linkType);
    pcap.add(1700000000, 1, c.otherFrame);
    pcap.add(1700000000, 2, c.datagramFrame);
    ASSERT_TRUE(pcap.close());

    CaptureFile capture;
    ASSERT_TRUE(capture.open(file)) << capture.error();
    const Reading reading = readAll(capture);
    // Only the second frame gives a record: the request datagram without its link header.
    EXPECT_EQ(reading.records, (std::vector<Record> {{1700000000, 2, requestDatagram()}}));
    EXPECT_EQ(reading.last, Status::End) << capture.error();
}

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(CaptureFile, CaptureFileLinkTypeTest, testing::ValuesIn(linkCases()),
                         [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

TEST_F(CaptureFileTest, FailsToOpenWhatIsNoCaptureWithAReadableError)
{
    QFile text(QString::fromStdString(path("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("GET /media/clip.flv HTTP/1.1\r\nHost: example.test\r\n\r\n");
    text.close();
    QFile empty(QString::fromStdString(path("empty.pcap")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    // A missing file fails with the system's message, a text file on its format, and an empty file
    // as truncated.
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {path("missing.pcap"), "No such file or directory"},
        {path("notes.txt"), "format"},
        {path("empty.pcap"), "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CaptureFile capture;
        EXPECT_FALSE(capture.open(c.file));
        EXPECT_THAT(capture.error(), HasSubstr(c.reason));
    }
}

TEST_F(CaptureFileTest, RejectsAnUnsupportedLinkTypeAtOpenNamingIt)
{
    // Each link type number must appear in the error together with its name.
    const struct {
        int linkType;
        const char* name;
    } cases[] = {{105, "IEEE802_11"}, {127, "IEEE802_11_RADIO"}, {9, "PPP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkType);
        const std::string file = path("unsupported.pcap");
        PcapWriter pcap(file, c.linkType);
        pcap.add(1700000000, 1, Frames::Ethernet(0x0800, requestDatagram()));
        ASSERT_TRUE(pcap.close());

        CaptureFile capture;
        EXPECT_FALSE(capture.open(file));
        EXPECT_THAT(capture.error(), HasSubstr("link type " + std::to_string(c.linkType)));
        EXPECT_THAT(capture.error(), HasSubstr(c.name));
    }
}

TEST_F(CaptureFileTest, ACutFileGivesTheRecordsBeforeTheCutThenFails)
{
    const std::string whole = path("whole.pcap");
    PcapWriter pcap(whole, LinkLayer::Ethernet);
    pcap.add(1700000000, 1, Frames::Ethernet(0x0800, requestDatagram()));
    pcap.add(1700000000, 2, Frames::Ethernet(0x0800, ackDatagram()));
    // Offset where the third record starts.
    const uint64_t thirdRecord = pcap.size();
    pcap.add(1700000000, 3, Frames::Ethernet(0x0800, responseDatagram()));
    ASSERT_TRUE(pcap.close());
    const std::vector<Record> firstTwo = {{1700000000, 1, requestDatagram()}, {1700000000, 2, ackDatagram()}};

    // The file is cut 9 bytes into the 16-byte record header, 30 bytes into the frame, one byte
    // before the end, and exactly at a record boundary. Only the boundary cut ends with End
    // instead of Failed.
    const struct {
        const char* where;
        uint64_t length;
        Status last;
    } cases[] = {
        {"inside the record header", thirdRecord + 9, Status::Failed},
        {"inside the frame", thirdRecord + 16 + 30, Status::Failed},
        {"one byte short", pcap.size() - 1, Status::Failed},
        {"between records", thirdRecord, Status::End},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const QString cut = QString::fromStdString(path("cut.pcap"));
        // QFile::copy does not overwrite, so the previous case's file is removed first.
        QFile::remove(cut);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(whole), cut));
        // open() still succeeds because the file header is whole; the cut shows only while
        // reading.
        ASSERT_TRUE(QFile::resize(cut, qint64(c.length)));

        CaptureFile capture;
        ASSERT_TRUE(capture.open(cut.toStdString())) << capture.error();
        const Reading reading = readAll(capture);
        EXPECT_EQ(reading.records, firstTwo);
        EXPECT_EQ(reading.last, c.last) << capture.error();
        if (c.last == Status::Failed) {
            EXPECT_THAT(capture.error(), HasSubstr("truncated"));
        }
    }
}

TEST_F(CaptureFileTest, EndsAtOnceWhenTheFileHoldsNoIpv4)
{
    const std::string headerOnly = path("header-only.pcap");
    ASSERT_TRUE(PcapWriter(headerOnly, LinkLayer::Ethernet).close());
    const std::string otherProtocols = path("other-protocols.pcap");
    PcapWriter pcap(otherProtocols, LinkLayer::Ethernet);
    pcap.add(1700000000, 1, arpFrame());
    pcap.add(1700000000, 2, ipv6Frame());
    ASSERT_TRUE(pcap.close());

    for (const std::string& file : {headerOnly, otherProtocols}) {
        SCOPED_TRACE(file);
        CaptureFile capture;
        ASSERT_TRUE(capture.open(file)) << capture.error();
        CaptureFile::Datagram datagram;
        // With no datagram at all, the first next() already returns End.
        EXPECT_EQ(capture.next(datagram), Status::End) << capture.error();
    }
}

// Opens and reads file, expecting End throughout. It returns an empty Reading when open() leaves
// an error.
Reading readFile(const std::string& file)
{
    CaptureFile capture;
    EXPECT_TRUE(capture.open(file)) << capture.error();
    // Decided by the error text; open()'s own result is only reported by EXPECT_TRUE.
    if (!capture.error().empty())
        return {};
    Reading reading = readAll(capture);
    EXPECT_EQ(reading.last, Status::End) << file << ": " << capture.error();
    return reading;
}

// tests/data/sample.pcapng is sample.pcap converted by editcap: the same frames and times.
TEST(CaptureFilePcapng, ReadsTheSameDatagramsAsTheEqualPcapFile)
{
    const std::string data = STRANDLE_TEST_DATA;
    const Reading pcap = readFile(data + "/sample.pcap");
    const Reading pcapng = readFile(data + "/sample.pcapng");
    ASSERT_FALSE(pcap.records.empty());
    // Same records in the same order, times included.
    EXPECT_EQ(pcapng.records, pcap.records);
}

// A capture made elsewhere, as tshark reads it: 19 Ethernet frames of one HTTP
// download, three of them padded after a 60- or 52-byte datagram.
TEST(CaptureFilePcapng, ReadsAPublicCaptureAsTsharkDoes)
{
    const QString file = QStringLiteral(STRANDLE_SHARED_CAPTURES "/ndpi-mpeg.pcapng");
    // The capture is optional: without it the test is skipped, not failed.
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << "shared capture not found: " << file.toStdString();

    const Reading reading = readFile(file.toStdString());
    // Lengths of the IPv4 datagrams alone, with link headers and padding removed.
    const std::vector<size_t> ipLengths = {64, 60, 52, 200, 52, 1488, 1488, 52, 1488, 52,
                                           1488, 1488, 52, 1488, 651, 52, 52, 52, 52};
    std::vector<size_t> lengths;
    for (const Record& record : reading.records)
        lengths.push_back(record.bytes.size());
    EXPECT_EQ(lengths, ipLengths);
    // The lists are compared first so a mismatch shows both. This ASSERT then stops the indexed
    // checks below from reading past the end.
    ASSERT_EQ(reading.records.size(), ipLengths.size());
    EXPECT_EQ(reading.records[0].seconds, 1434379491);
    EXPECT_EQ(reading.records[0].micros, 40018);
    EXPECT_EQ(reading.records[18].micros, 221137);
    // The fourth record is the 200-byte datagram carrying the HTTP request.
    const Bytes& request = reading.records[3].bytes;
    // The high nibble of an IP header's first byte is its version, here 4.
    EXPECT_EQ(request[0] >> 4, 4);
    EXPECT_THAT(std::string(request.begin(), request.end()), HasSubstr("GET /0.mp3 HTTP/1.1\r\n"));
}

} // namespace
