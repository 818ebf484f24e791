/*
 * Runs the built strandle-scan program as a child process and checks its standard output, standard
 * error and exit code against public sample captures, a recorded sample, and capture files that
 * the tests write byte by byte. Most tests go through scan(), which starts the program, waits for
 * it and returns all three results. Live tests go through captureWhileFetching instead: it starts
 * a capture on lo, fetches paths from a LoopbackHttpServer with curl, interrupts the program and
 * collects what it wrote, and summaryOf then reads the statistics line. The tests expect exit code
 * 0 for success, 1 when a file, transfer or capture fails, and 2 for a usage error.
 */
#include "platform/LinkLayer.h"
#include "support/Frames.h"
#include "support/LocalAddresses.h"
#include "support/NginxServer.h"
#include "support/PcapWriter.h"
#include "support/PcapngWriter.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// What one run left behind. The output and error text are decoded as UTF-8 so that tests compare
// them as strings.
struct ScanResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs strandle-scan with the given arguments and blocks until it exits. When standardInput names
// a file, that file's bytes become the program's standard input.
ScanResult scan(const QStringList& arguments, const QString& standardInput = QString())
{
    QProcess process;
    // Only a non-empty path redirects standard input, and QProcess takes the redirection only if
    // it is set before start().
    if (!standardInput.isEmpty())
        process.setStandardInputFile(standardInput);
    process.start(QStringLiteral(STRANDLE_BIN_DIR "/strandle-scan"), arguments);
    // Closing the write channel gives the program end of input at once when no file is redirected,
    // so a run that reads "-" cannot wait on the test forever.
    process.closeWriteChannel();
    // EXPECT rather than ASSERT, so a run that hangs or crashes still returns its partial output
    // for the calling test to print. The 60 s limit bounds each run.
    EXPECT_TRUE(process.waitForFinished(60000)) << "strandle-scan did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Reads a whole expected-output file as UTF-8. If the file cannot be opened, a failure is recorded
// and an empty string comes back, which then fails the comparison it feeds.
QString readText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

QString sharedCapture(const char* name)
{
    return QStringLiteral(STRANDLE_SHARED_CAPTURES "/") + QLatin1String(name);
}

// Skips the current test when the public captures' folder is missing. GTEST_SKIP returns from the
// test body, so the macro has to come before anything the test sets up.
#define SKIP_WITHOUT_SHARED_CAPTURES()                                                              \
    if (!QDir(QStringLiteral(STRANDLE_SHARED_CAPTURES)).exists())                                   \
    GTEST_SKIP() << "the public sample captures (" STRANDLE_SHARED_CAPTURES ") are not here"

// Each public capture yields exactly the media URLs written beside its name.
TEST(StrandleScan, PublicCapturesGiveTheExpectedUrls)
{
    SKIP_WITHOUT_SHARED_CAPTURES();
    const char* captures[] = {
        "chrissanders-http_espn.pcapng", "ndpi-1kxun.pcap",      "ndpi-mpeg-dash.pcap",
        "ndpi-mpeg.pcapng",              "ndpi-pps.pcap",        "ndpi-quickplay.pcap",
        "pcapplusplus-example.pcap",     "zeek-gtp1_gn_normal_incl_fragmentation.pcap",
    };
    for (const char* capture : captures) {
        SCOPED_TRACE(capture);
        // The stem is everything before the first dot, so "ndpi-mpeg-dash.pcap" looks for
        // "ndpi-mpeg-dash.expected".
        const QString stem = QString::fromLatin1(capture).section(QLatin1Char('.'), 0, 0);
        const ScanResult run = scan({sharedCapture(capture)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The whole standard output is compared with the expected file at once, so both the order
        // of the URLs and the final newline count.
        EXPECT_EQ(run.out, readText(QStringLiteral(STRANDLE_TEST_DATA "/captures/") + stem + ".expected"));
    }
}

TEST(StrandleScan, RecordedSampleGivesItsMediaUrls)
{
    const ScanResult run = scan({QStringLiteral(STRANDLE_TEST_DATA "/sample.pcap")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, readText(QStringLiteral(STRANDLE_TEST_DATA "/sample.expected")));
}

TEST(StrandleScan, JsonNamesThePacketThatCarriedEachUrl)
{
    SKIP_WITHOUT_SHARED_CAPTURES();
    // Two files in one run. Their lines come out in file order: one URL from the first file, then
    // two from the second, matching the expected table.
    const ScanResult run = scan({QStringLiteral("--json"), sharedCapture("ndpi-mpeg.pcapng"),
                          sharedCapture("ndpi-mpeg-dash.pcap")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    struct Expected {
        const char* time;
        const char* source;
        int sourcePort;
        const char* destination;
        const char* url;
    };
    const Expected expected[] = {
        {"2015-06-15T14:44:51.117217Z", "192.168.80.160", 55804, "46.101.157.119",
         "http://luca.ntop.org/0.mp3"},
        {"2021-04-18T11:10:12.202980Z", "10.84.1.81", 60926, "166.248.152.10",
         "http://gdl.news-cdn.site/as/bigo-ad-creatives/3s3/2lOTA7.mp4"},
        {"2022-05-17T10:53:27.901836Z", "192.168.2.105", 59142, "54.161.101.85",
         "http://livesim.dashif.org/livesim/sts_1652783809/sid_40c11e12/chunkdur_1/ato_7/testpic4_8s/A48/init.mp4"},
    };
    // Asserted before the loop so that the loop never indexes expected past its three entries.
    ASSERT_EQ(lines.size(), qsizetype(std::size(expected))) << run.out.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonParseError error {};
        const QJsonObject object = QJsonDocument::fromJson(lines[i].toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        EXPECT_EQ(object.value(QStringLiteral("time")).toString(), QLatin1String(expected[i].time));
        EXPECT_EQ(object.value(QStringLiteral("source")).toString(), QLatin1String(expected[i].source));
        EXPECT_EQ(object.value(QStringLiteral("source_port")).toInt(), expected[i].sourcePort);
        EXPECT_EQ(object.value(QStringLiteral("destination")).toString(), QLatin1String(expected[i].destination));
        // All three requests went to port 80, so the port is checked here rather than listed in
        // the table.
        EXPECT_EQ(object.value(QStringLiteral("destination_port")).toInt(), 80);
        EXPECT_EQ(object.value(QStringLiteral("url")).toString(), QLatin1String(expected[i].url));
    }
}

TEST(StrandleScan, RecentUrlMemorySpansFiles)
{
    SKIP_WITHOUT_SHARED_CAPTURES();
    const QString capture = sharedCapture("ndpi-mpeg.pcapng");
    // The same file twice in one run gives one line, because the memory of recent URLs is kept
    // across input files.
    const ScanResult twice = scan({capture, capture});
    ASSERT_EQ(twice.exitCode, 0);
    EXPECT_EQ(twice.out, QStringLiteral("http://luca.ntop.org/0.mp3\n"))
        << "the same request again right after is not offered again";
}

// A capture made on an Ethernet interface and Linux's "any" pseudo-interface
// at once: one file, two link types. Its URLs come out in file order, from a
// file and from standard input alike.
TEST(StrandleScan, APcapngFileOfTwoInterfacesOfDifferentLinkTypesGivesTheUrlsOfBoth)
{
    // Builds one IPv4 TCP datagram carrying a GET to example.test on port 80. The source port
    // differs per request, so no two requests share a connection.
    const auto request = [](uint16_t port, const char* path) {
        return Frames::Ipv4Tcp("192.0.2.10", "198.51.100.20", port, 80,
                               std::string("GET ") + path + " HTTP/1.1\r\nHost: example.test\r\n\r\n");
    };
    // Puts a fixed 16-byte link header in front of a datagram, for the interface whose link type
    // is LinuxCooked.
    const auto cooked = [](Frames::Bytes datagram) {
        Frames::Bytes frame = {0, 4, 0, 1, 0, 6, 0x02, 0, 0, 0, 0, 0x01, 0, 0, 0x08, 0x00};
        frame.insert(frame.end(), datagram.begin(), datagram.end());
        return frame;
    };
    PcapngWriter pcapng;
    pcapng.section(PcapngWriter::Order::Little);
    // Interfaces are numbered in the order they are declared: 0 is Ethernet, 1 is LinuxCooked. The
    // first argument of each enhancedPacket picks one, so the four packets alternate between the
    // two link types.
    pcapng.interface({.linkType = LinkLayer::Ethernet});
    pcapng.interface({.linkType = LinkLayer::LinuxCooked});
    pcapng.enhancedPacket(0, 1, Frames::Ethernet(0x0800, request(40001, "/media/first.flv")));
    pcapng.enhancedPacket(1, 2, cooked(request(40002, "/media/second.mp4")));
    pcapng.enhancedPacket(0, 3, Frames::Ethernet(0x0800, request(40003, "/media/third.mp3")));
    pcapng.enhancedPacket(1, 4, cooked(request(40004, "/media/fourth.wmv")));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("two-interfaces.pcapng"));
    // The pcapng bytes reach the file only at close(), which has to succeed before the program
    // reads it.
    ASSERT_TRUE(pcapng.close(file.toStdString()));

    const QString expected = QStringLiteral("http://example.test/media/first.flv\n"
                                            "http://example.test/media/second.mp4\n"
                                            "http://example.test/media/third.mp3\n"
                                            "http://example.test/media/fourth.wmv\n");
    const ScanResult fromFile = scan({file});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    EXPECT_EQ(fromFile.out, expected);
    // "-" makes the program read standard input, which scan() fills with the same file, so both
    // runs must give the same four lines.
    const ScanResult fromStandardInput = scan({QStringLiteral("-")}, file);
    EXPECT_EQ(fromStandardInput.exitCode, 0) << fromStandardInput.err.toStdString();
    EXPECT_EQ(fromStandardInput.out, expected);
}

TEST(StrandleScan, MissingFileIsAnErrorAndTheOthersAreStillRead)
{
    // The missing file comes first, so reading has to go on past the error to reach the sample.
    const ScanResult run = scan({QStringLiteral("/nonexistent/capture.pcap"),
                          QStringLiteral(STRANDLE_TEST_DATA "/sample.pcap")});
    // Exit code 1 even though the sample was read in full: one failed input fails the whole run.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("/nonexistent/capture.pcap: No such file or directory")))
        << run.err.toStdString();
    EXPECT_EQ(run.out, readText(QStringLiteral(STRANDLE_TEST_DATA "/sample.expected")));
}

TEST(StrandleScan, DamagedFileKeepsWhatCameBeforeTheDamage)
{
    SKIP_WITHOUT_SHARED_CAPTURES();
    QFile whole(sharedCapture("ndpi-1kxun.pcap"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // Cut in the middle of a record between the second media URL (about 14 % in)
    // and the third (about 87 % in).
    const QByteArray head = whole.read(whole.size() * 6 / 10);
    QTemporaryDir folder;
    const QString cut = folder.filePath(QStringLiteral("cut.pcap"));
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(head);
    file.close();

    const ScanResult run = scan({cut});
    EXPECT_EQ(run.exitCode, 1);
    // The message names the file, the record the file ends in, and where that record starts.
    EXPECT_TRUE(run.err.contains(
        QRegularExpression(QRegularExpression::escape(cut) + QStringLiteral(": truncated file: record \\d+ at byte \\d+ "))))
        << run.err.toStdString();
    const QStringList expected = readText(QStringLiteral(STRANDLE_TEST_DATA "/captures/ndpi-1kxun.expected"))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Only the first two expected URLs lie before the cut, and they must still be printed, each
    // with its newline.
    EXPECT_EQ(run.out, expected[0] + "\n" + expected[1] + "\n");
}

TEST(StrandleScan, NotACaptureFile)
{
    // A text file offered as a capture is refused with a message that has the program's prefix,
    // and nothing reaches standard output.
    const ScanResult run = scan({QStringLiteral(STRANDLE_TEST_DATA "/sample.expected")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith(QLatin1String("strandle-scan: "))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(StrandleScan, UsageAndItsErrors)
{
    const ScanResult help = scan({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QLatin1String("--json")));

    // Running with no arguments, and running with an unknown option, are both usage errors: exit
    // code 2, and a message that points to --help.
    for (const QStringList& arguments : {QStringList {}, QStringList {QStringLiteral("--bogus"), QStringLiteral("x")}}) {
        const ScanResult bad = scan(arguments);
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_TRUE(bad.err.contains(QLatin1String("--help"))) << bad.err.toStdString();
    }
}

// ---- What a capture file says about itself ------------------------------

// A GET of path from a browser to a server (192.0.2.10 unless given), as
// one Ethernet frame.
Frames::Bytes Request(const std::string& path, const std::string& server = "192.0.2.10", uint16_t port = 80)
{
    const std::string host = port == 80 ? server : server + ":" + std::to_string(port);
    return Frames::EthernetTcp("192.0.2.1", server, 40000, port,
                               "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n\r\n");
}

// A pcapng file of one Ethernet interface and one enhanced packet block per
// frame, each with its raw 64-bit timestamp. Without tsresol the timestamp
// counts microseconds; with it, the interface says its resolution (10^-n s).
void WritePcapng(const QString& path, std::optional<uint8_t> tsresol,
                 const std::vector<std::pair<uint64_t, Frames::Bytes>>& packets)
{
    std::string bytes;
    // Appends each 32-bit value least significant byte first, to match the little-endian
    // byte-order magic written below.
    const auto put32 = [&bytes](std::initializer_list<uint32_t> values) {
        for (const uint32_t value : values)
            for (int shift = 0; shift < 32; shift += 8)
                bytes += char(value >> shift);
    };
    // Appends each 16-bit value least significant byte first, like put32.
    const auto put16 = [&bytes](std::initializer_list<uint16_t> values) {
        for (const uint16_t value : values)
            bytes += {char(value), char(value >> 8)};
    };
    // Section header: byte-order magic, version 1.0, section length unknown.
    put32({0x0A0D0D0A, 28, 0x1A2B3C4D});
    put16({1, 0});
    // Two all-ones words make the 64-bit section length unknown. The 28 that follows is the
    // block's trailing copy of its length: 4 + 4 + 4 + 2 + 2 + 8 + 4 bytes.
    put32({0xFFFFFFFF, 0xFFFFFFFF, 28});
    // Interface description: Ethernet, no snap length, if_tsresol and the end of options.
    const uint32_t interfaceLength = tsresol ? 32 : 20;
    put32({1, interfaceLength});
    put16({1, 0});
    put32({0});
    if (tsresol) {
        // Option code 9 with a value length of 1. The single value byte is padded with three zeros
        // to the 4-byte boundary that pcapng blocks keep.
        put16({9, 1});
        bytes += {char(*tsresol), '\0', '\0', '\0'};
        put32({0});
    }
    put32({interfaceLength});
    // Enhanced packet blocks of interface 0, the frames padded to four bytes.
    for (const auto& [timestamp, frame] : packets) {
        // Rounds the frame up to a multiple of four. For example, a 70-byte frame pads to 72, and
        // its block is 32 + 72 = 104 bytes long.
        const uint32_t padded = uint32_t((frame.size() + 3) / 4 * 4);
        // Block type 6, the total length, interface 0, the timestamp split into high and low
        // 32-bit halves, then the captured and original lengths, which are equal because no frame
        // is cut.
        put32({6, 32 + padded, 0, uint32_t(timestamp >> 32), uint32_t(timestamp), uint32_t(frame.size()),
               uint32_t(frame.size())});
        bytes.append(reinterpret_cast<const char*>(frame.data()), frame.size());
        bytes.append(padded - frame.size(), '\0');
        put32({32 + padded});
    }
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before any scan reads it.
    std::ofstream(path.toStdString(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Bytes 0x00-0x1F and 0x7F are C0 controls, and 0x80-0x9F become the C1
// controls: a terminal obeys both (0x9B opens a control sequence as ESC [
// does). The plain output writes each as \xHH; the JSON output keeps every
// character of the URL, escaped so that the line holds no control character.
TEST(StrandleScan, ControlCharactersOfAUrlNeverReachTheTerminal)
{
    struct Case {
        std::string path;
        const char* plain;
    };
    // Each case pairs a raw request path with the plain output line expected for it, in which
    // every control byte becomes \xHH.
    const Case cases[] = {
        {"/c0/\x1b[2J\x07\x01.flv", "http://192.0.2.10/c0/\\x1b[2J\\x07\\x01.flv"},
        {"/c1/\x9b" "2J\x85\x80\x9f.flv", "http://192.0.2.10/c1/\\x9b2J\\x85\\x80\\x9f.flv"},
        {"/del/\x7f.flv", "http://192.0.2.10/del/\\x7f.flv"},
        // Printable Latin-1 next to the ranges stays as it is, in UTF-8.
        {"/latin1/~\xa0\xe9\xff.flv", "http://192.0.2.10/latin1/~\u00a0\u00e9\u00ff.flv"},
    };
    QTemporaryDir folder;
    const QString capture = folder.filePath(QStringLiteral("hostile.pcap"));
    {
        PcapWriter pcap(capture.toStdString(), LinkLayer::Ethernet);
        for (const Case& entry : cases)
            pcap.add(1700000000, 0, Request(entry.path));
        ASSERT_TRUE(pcap.close());
    }

    const ScanResult plain = scan({capture});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    QString expected;
    for (const Case& entry : cases)
        expected += QString::fromUtf8(entry.plain) + QLatin1Char('\n');
    // Compared as std::string so that a mismatch prints the escaped text readably.
    EXPECT_EQ(plain.out.toStdString(), expected.toStdString());

    // A separate run keeps the raw output bytes, so each line can be checked for control
    // characters and handed to the JSON parser undecoded.
    QProcess process;
    process.start(QStringLiteral(STRANDLE_BIN_DIR "/strandle-scan"), {QStringLiteral("--json"), capture});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    // The split leaves an empty last element after the final newline, hence one more than the
    // number of cases.
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)) + 1) << "one line per URL and the last newline";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString line = QString::fromUtf8(lines[qsizetype(i)]);
        SCOPED_TRACE(line.toStdString());
        // No control character may appear even inside a JSON string: each one has to arrive
        // escaped.
        for (const QChar character : line)
            EXPECT_FALSE(character.category() == QChar::Other_Control) << "U+" << std::hex << int(character.unicode());
        QJsonParseError error {};
        const QJsonObject object = QJsonDocument::fromJson(lines[qsizetype(i)], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        // The JSON url holds each byte of the path as the Latin-1 character of the same value, so
        // nothing is dropped or replaced.
        EXPECT_EQ(object.value(QStringLiteral("url")).toString().toStdString(),
                  (QLatin1String("http://192.0.2.10") + QLatin1String(cases[i].path.data(), qsizetype(cases[i].path.size()))).toStdString());
    }
}

// Whatever a file says its packets' times are, --json gives ISO 8601 times
// in UTC: microseconds of a million or more carry into the seconds, and a
// time outside the years 0001 to 9999 is held at the nearest end.
TEST(StrandleScan, JsonTimesAreIsoWhateverTheFileSays)
{
    QTemporaryDir folder;
    struct File {
        QString name;
        std::vector<const char*> times;
    };
    std::vector<File> files;

    const QString micro = folder.filePath(QStringLiteral("micro.pcap"));
    {
        PcapWriter pcap(micro.toStdString(), LinkLayer::Ethernet);
        // 999,999 µs stays within the second. 1,000,000 carries one whole second, giving
        // 22:13:21.000000, and 1,500,000 gives 22:13:21.500000.
        pcap.add(1700000000, 999'999, Request("/m1.flv"));
        pcap.add(1700000000, 1'000'000, Request("/m2.flv"));
        pcap.add(1700000000, 1'500'000, Request("/m3.flv"));
        // Whether these fields are signed is libpcap's choice: only the form is checked.
        pcap.add(1700000000, 0xFFFFFFFF, Request("/m4.flv"));
        pcap.add(0xFFFFFFFF, 0xFFFFFFFF, Request("/m5.flv"));
        ASSERT_TRUE(pcap.close());
    }
    // The two nullptr entries check only the form of the time, because libpcap decides how the
    // all-ones fields are read.
    files.push_back({micro, {"2023-11-14T22:13:20.999999Z", "2023-11-14T22:13:21.000000Z", "2023-11-14T22:13:21.500000Z",
                             nullptr, nullptr}});

    // Nanoseconds become microseconds by division, which can leave a million or more.
    const QString nano = folder.filePath(QStringLiteral("nano.pcap"));
    {
        PcapWriter pcap(nano.toStdString(), LinkLayer::Ethernet, PcapWriter::Precision::Nano);
        // 2,147,483,647 ns divided by 1000 is 2,147,483 µs, which carries 2 s and leaves 147,483
        // µs, turning 22:13:20 into 22:13:22.147483.
        pcap.add(1700000000, 2'147'483'647, Request("/n1.flv"));
        ASSERT_TRUE(pcap.close());
    }
    files.push_back({nano, {"2023-11-14T22:13:22.147483Z"}});

    // Microseconds since 1970: the last one of 9999, the first after it, the end of the counter.
    const QString far = folder.filePath(QStringLiteral("far.pcapng"));
    // All three times are at or past the end of the year 9999, so all three come out as its last
    // microsecond.
    WritePcapng(far, std::nullopt, {{253402300799'999999, Request("/f1.flv")},
                                    {253402300800'000000, Request("/f2.flv")},
                                    {0xFFFFFFFF'FFFFFFFF, Request("/f3.flv")}});
    files.push_back({far, {"9999-12-31T23:59:59.999999Z", "9999-12-31T23:59:59.999999Z", "9999-12-31T23:59:59.999999Z"}});

    // Whole seconds, which libpcap hands on as a signed time: the years
    // before 1000 and before 0001.
    const QString early = folder.filePath(QStringLiteral("early.pcapng"));
    // A tsresol of 0 makes the unit 10^0 s, so these raw values are whole seconds. Cast to
    // uint64_t, negative values keep their two's-complement bits in the file.
    WritePcapng(early, uint8_t(0), {{uint64_t(-30628670400), Request("/e1.flv")},
                                    {uint64_t(-62135596800), Request("/e2.flv")},
                                    {uint64_t(-62135596801), Request("/e3.flv")},
                                    {0x80000000'00000000, Request("/e4.flv")}});
    files.push_back({early, {"0999-06-01T12:00:00.000000Z", "0001-01-01T00:00:00.000000Z", "0001-01-01T00:00:00.000000Z",
                             "0001-01-01T00:00:00.000000Z"}});

    // Checks the shape: a four-digit year, month 01-12, day 01-31, hours 00-23, exactly six
    // fractional digits, and a closing Z.
    static const QRegularExpression iso(QStringLiteral(
        "^\\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\\d|3[01])T([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d\\.\\d{6}Z$"));
    for (const File& file : files) {
        SCOPED_TRACE(file.name.toStdString());
        const ScanResult run = scan({QStringLiteral("--json"), file.name});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), qsizetype(file.times.size())) << run.out.toStdString();
        for (size_t i = 0; i < file.times.size(); ++i) {
            const QString time = QJsonDocument::fromJson(lines[qsizetype(i)].toUtf8()).object().value(QStringLiteral("time")).toString();
            SCOPED_TRACE(lines[qsizetype(i)].toStdString());
            EXPECT_TRUE(iso.match(time).hasMatch());
            // The parse also rejects dates the pattern lets through, such as a 30th of February.
            EXPECT_TRUE(QDateTime::fromString(time, Qt::ISODateWithMs).isValid());
            // Entries left as nullptr check only the form; any exact time from them is left
            // unchecked.
            if (file.times[i]) {
                EXPECT_EQ(time.toStdString(), file.times[i]);
            }
        }
    }
}

// ---- Saving what a capture file revealed --------------------------------

// An interrupt while the files a capture revealed are being saved ends the
// run as it ends a live one: the transfers are cancelled, the part received
// stays on disk to its last byte, and a size probe still waiting for its
// answer leaves no temporary folder behind.
TEST(StrandleScan, AnInterruptStopsTheDownloadsOfACaptureFile)
{
    NginxServer nginx;
    // The rate limit on "slow" keeps the 3,000,000-byte transfer running while the test interrupts
    // it.
    nginx.LimitRate(QStringLiteral("slow"), 50'000);
    ASSERT_TRUE(nginx.Start()) << nginx.error().toStdString();
    // AddFile returns the served body, so the kept part can be compared byte for byte.
    const QByteArray body = nginx.AddFile(QStringLiteral("slow/long.flv"), 3'000'000);
    // Takes the probe's request and never answers it.
    ScriptedHttpServer silent;
    // An empty answer followed by Stall holds the probe's connection open with no reply, so that
    // probe is still waiting when the interrupt comes.
    silent.Route(QStringLiteral("/silent.flv"), QByteArray(), ScriptedHttpServer::Then::Stall);

    QTemporaryDir folder;
    const QString capture = folder.filePath(QStringLiteral("requests.pcap"));
    {
        PcapWriter pcap(capture.toStdString(), LinkLayer::Ethernet);
        for (const QUrl& url : {QUrl(nginx.Url(QStringLiteral("/slow/long.flv"))), QUrl(silent.Url(QStringLiteral("/silent.flv")))})
            pcap.add(1700000000, 0, Request(url.path().toStdString(), "127.0.0.1", uint16_t(url.port())));
        ASSERT_TRUE(pcap.close());
    }
    const QString temporary = folder.filePath(QStringLiteral("tmp"));
    const QString saved = folder.filePath(QStringLiteral("saved"));
    ASSERT_TRUE(QDir().mkpath(temporary));

    QProcess scanner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR points the program's temporary folders into a folder the test made empty, so anything
    // left behind shows up in the final check.
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    scanner.setProcessEnvironment(environment);
    scanner.start(QStringLiteral(STRANDLE_BIN_DIR "/strandle-scan"), {capture, QStringLiteral("--download"), saved});
    const QString part = saved + QStringLiteral("/long.flv");
    // Waits until bytes of the slow file are on disk and the silent server has taken its one
    // request, so that a transfer and a waiting probe are both in progress at the interrupt.
    WAIT_UNTIL(QFileInfo(part).size() > 0 && silent.Requests().size() == 1, 20000);
    ASSERT_FALSE(QDir(temporary).isEmpty()) << "the waiting probe has its folder";
    // SIGINT goes to the scanner process alone, as an interrupt from a terminal would reach it.
    kill(pid_t(scanner.processId()), SIGINT);
    WAIT_UNTIL(scanner.state() == QProcess::NotRunning, 20000);

    EXPECT_EQ(scanner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(scanner.exitCode(), 1) << "a cancelled transfer fails the run";
    const QString err = QString::fromUtf8(scanner.readAllStandardError());
    const QRegularExpressionMatch cancelled =
        QRegularExpression(QStringLiteral("^strandle-scan: cancelled %1 after (\\d+) bytes$").arg(QRegularExpression::escape(part)),
                           QRegularExpression::MultilineOption)
            .match(err);
    ASSERT_TRUE(cancelled.hasMatch()) << err.toStdString();
    // The byte count in the "cancelled" line is the size the kept file must have.
    const qsizetype received = cancelled.captured(1).toLongLong();
    EXPECT_GT(received, 0);
    // Fewer bytes than the body shows that the transfer was cut, not finished.
    EXPECT_LT(received, body.size());
    QFile kept(part);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == body.left(received)) << "the file holds exactly the bytes received";
    // On failure, the message lists whatever the probe left in the temporary folder.
    EXPECT_TRUE(QDir(temporary).isEmpty()) << QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
}

// ---- Live capture -------------------------------------------------------

// A tiny HTTP server on 127.0.0.1 that answers every request with a short
// body, so that a real client sends a whole request over a connection.
class LoopbackHttpServer {
public:
    LoopbackHttpServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed address asks for port 0, so the kernel picks a free port, and getsockname
        // reads back the one it chose.
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(listener_, 8) != 0
            || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // The thread captures this, so the server has to stay where it is while the thread runs.
        // The atomic and thread members make it non-copyable.
        thread_ = std::thread([this] { serve(); });
    }

    // The serving loop checks stop_ at least every 50 ms, so the join returns soon. The listener
    // is closed only after the join, so the thread never polls a closed descriptor.
    ~LoopbackHttpServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            close(listener_);
    }

    // 0 when the server could not be set up.
    int port() const { return port_; }

private:
    // Serves one connection at a time until stopped. Each request is read up to its blank line,
    // then gets the same short answer and is closed.
    void serve()
    {
        while (!stop_) {
            pollfd watched {listener_, POLLIN, 0};
            // The 50 ms poll limit lets the loop notice stop_ even when no client connects.
            if (poll(&watched, 1, 50) <= 0)
                continue;
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::string request;
            char buffer[2048];
            // Reading stops at the blank line that ends the headers, after 5 s of silence, or when
            // the peer closes. The answer is sent in each case.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd readable {connection, POLLIN, 0};
                if (poll(&readable, 1, 5000) <= 0)
                    break;
                const ssize_t received = recv(connection, buffer, sizeof buffer, 0);
                if (received <= 0)
                    break;
                request.append(buffer, size_t(received));
            }
            // Content-Length 2 matches the body "ok", and Connection: close tells the client that
            // nothing more will come on this connection.
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                       "Content-Length: 2\r\nConnection: close\r\n\r\nok";
            // MSG_NOSIGNAL keeps a client that has already gone from raising SIGPIPE in the test
            // process.
            [[maybe_unused]] const ssize_t sent = send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(connection);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

#define SKIP_UNLESS_ROOT()                                                                          \
    if (geteuid() != 0)                                                                             \
    GTEST_SKIP() << "live capture needs CAP_NET_RAW: run the tests as root to include these"

// Fetches a URL with curl and reports success only when curl exits normally with code 0. When curl
// is not installed, it returns false.
bool fetch(const QString& url)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        return false;
    QProcess client;
    // --noproxy "*" keeps any proxy set in the environment from carrying the loopback request
    // elsewhere. --max-time 20 ends curl before the 30 s wait below gives up.
    client.start(curl, {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--noproxy"),
                        QStringLiteral("*"), QStringLiteral("--max-time"), QStringLiteral("20"),
                        QStringLiteral("--output"), QStringLiteral("/dev/null"), url});
    return client.waitForFinished(30000) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

// The run's output, plus whether the program said it was capturing. When ready is false, no paths
// were fetched.
struct LiveRun {
    ScanResult result;
    bool ready = false;
};

// Starts strandle-scan on lo, waits until it says it captures, fetches every
// path from the server, interrupts it and collects what it wrote.
// Runs strandle-scan -i lo (through launcher, a program and its arguments
// that then run strandle-scan, when given) while the paths are fetched.
LiveRun captureWhileFetching(const QStringList& options, int port, const QStringList& paths,
                             const QStringList& launcher = {QStringLiteral(STRANDLE_BIN_DIR "/strandle-scan")})
{
    LiveRun run;
    QProcess scanner;
    // A process group of its own, which the stop below signals whole, as a
    // terminal's Ctrl-C does.
    scanner.setChildProcessModifier([] { setpgid(0, 0); });
    scanner.start(launcher.first(), launcher.mid(1) + QStringList {QStringLiteral("-i"), QStringLiteral("lo")} + options);
    scanner.closeWriteChannel();
    QByteArray err;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Drains standard error until the capture announces itself, the 20 s deadline passes, or the
    // process exits. Each read drains the buffer, so everything read is kept in err.
    while (!err.contains("capturing on lo") && std::chrono::steady_clock::now() < deadline
           && scanner.state() != QProcess::NotRunning) {
        scanner.waitForReadyRead(200);
        err += scanner.readAllStandardError();
    }
    // Ready only when the full announcement with lo's address appears, not merely the shorter text
    // the loop waits for.
    run.ready = err.contains("strandle-scan: capturing on lo (127.0.0.1)");
    if (run.ready) {
        for (const QString& path : paths)
            EXPECT_TRUE(fetch(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path))) << path.toStdString();
    }
    // The negative pid sends SIGINT to the whole process group.
    if (scanner.state() != QProcess::NotRunning)
        kill(-pid_t(scanner.processId()), SIGINT);
    EXPECT_TRUE(scanner.waitForFinished(20000)) << "strandle-scan did not stop on SIGINT";
    // A run that ignores SIGINT for 20 s is killed, so the test never leaves a capture running.
    // The normal-exit check below then fails.
    if (scanner.state() != QProcess::NotRunning) {
        scanner.kill();
        scanner.waitForFinished(5000);
    }
    EXPECT_EQ(scanner.exitStatus(), QProcess::NormalExit);
    // Appends what came after the announcement, such as the summary line, to what the loop already
    // read.
    err += scanner.readAllStandardError();
    run.result = {scanner.exitCode(), QString::fromUtf8(scanner.readAllStandardOutput()), QString::fromUtf8(err)};
    return run;
}

// The summary line's fields. drops is kept as text and compared as text.
struct Summary {
    bool found = false;
    qulonglong packets = 0;
    qulonglong urls = 0;
    QString drops;
};

// Finds the statistics line anywhere in standard error. Without that line, found stays false and
// the counts stay zero.
Summary summaryOf(const QString& err)
{
    static const QRegularExpression line(QStringLiteral(
        "^strandle-scan: packets seen: (\\d+), URLs handed off: (\\d+), datagrams dropped by the kernel: (\\S+)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(err);
    if (!match.hasMatch())
        return {};
    return {true, match.captured(1).toULongLong(), match.captured(2).toULongLong(), match.captured(3)};
}

// One media request and one page request, so a test can check that only the media URL is printed.
const QStringList mediaAndPage {QStringLiteral("/media/clip.flv"), QStringLiteral("/index.html")};

// Both back-ends, each with the kernel's count of drops.
TEST(StrandleScan, LiveCaptureGivesTheMediaRequestOnly)
{
    SKIP_UNLESS_ROOT();
    LoopbackHttpServer server;
    ASSERT_NE(server.port(), 0);
    // false runs the raw-socket back-end, true runs the --driver back-end, against the same server
    // and the same paths.
    for (const bool driver : {false, true}) {
        SCOPED_TRACE(driver ? "--driver" : "raw socket");
        const QStringList options = driver ? QStringList {QStringLiteral("--driver")} : QStringList {};
        const LiveRun run = captureWhileFetching(options, server.port(), mediaAndPage);
        ASSERT_TRUE(run.ready) << run.result.err.toStdString();
        EXPECT_EQ(run.result.exitCode, 0) << run.result.err.toStdString();
        // Only the media path is printed, with the server's port in the URL. The page request
        // gives no line.
        EXPECT_EQ(run.result.out, QStringLiteral("http://127.0.0.1:%1/media/clip.flv\n").arg(server.port()));
        const Summary summary = summaryOf(run.result.err);
        ASSERT_TRUE(summary.found) << run.result.err.toStdString();
        // Two connections of at least a handshake and a request each.
        EXPECT_GE(summary.packets, 8u);
        EXPECT_EQ(summary.urls, 1u);
        // Both back-ends know the kernel's count, and a lone request loses nothing.
        EXPECT_EQ(summary.drops, QStringLiteral("0"));
    }
}

TEST(StrandleScan, LiveJsonNamesTheRequestPacket)
{
    SKIP_UNLESS_ROOT();
    LoopbackHttpServer server;
    ASSERT_NE(server.port(), 0);
    for (const QStringList& options : {QStringList {QStringLiteral("--json")},
                                       QStringList {QStringLiteral("--json"), QStringLiteral("--driver")}}) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        const LiveRun run = captureWhileFetching(options, server.port(), {QStringLiteral("/media/clip.flv")});
        ASSERT_TRUE(run.ready) << run.result.err.toStdString();
        EXPECT_EQ(run.result.exitCode, 0) << run.result.err.toStdString();
        const QStringList lines = run.result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << run.result.out.toStdString();
        QJsonParseError error {};
        const QJsonObject object = QJsonDocument::fromJson(lines[0].toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[0].toStdString();
        EXPECT_EQ(object.value(QStringLiteral("source")).toString(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(object.value(QStringLiteral("destination")).toString(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(object.value(QStringLiteral("destination_port")).toInt(), server.port());
        EXPECT_EQ(object.value(QStringLiteral("url")).toString(),
                  QStringLiteral("http://127.0.0.1:%1/media/clip.flv").arg(server.port()));
        // Only the UTC suffix is checked here, because the capture time of a live packet is not
        // known in advance.
        EXPECT_TRUE(object.value(QStringLiteral("time")).toString().endsWith(QLatin1Char('Z')));
    }
}

TEST(StrandleScan, UnknownInterfaceIsAUsageError)
{
    // An address that no local interface holds, so that -i with an address is refused in the same
    // way as an unknown name.
    const QString unheld = LocalAddresses::Unheld();
    ASSERT_FALSE(unheld.isEmpty()) << "every documentation address is held by an interface";
    const QStringList unknown[] = {
        {QStringLiteral("-i"), QStringLiteral("no-such-if0")},
        {QStringLiteral("-i"), unheld},
        {QStringLiteral("-i"), QStringLiteral("no-such-if0"), QStringLiteral("--driver")},
        {QStringLiteral("-i"), unheld, QStringLiteral("--driver")},
    };
    for (const QStringList& arguments : unknown) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ScanResult run = scan(arguments);
        EXPECT_EQ(run.exitCode, 2);
        // arguments[1] is the unknown interface name or address, and the error has to name it.
        EXPECT_TRUE(run.err.contains(arguments[1])) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(StrandleScan, LiveOptionsThatMakeNoSense)
{
    // -i without a value, --driver together with a capture file, and -i together with a capture
    // file.
    const QStringList bad[] = {
        {QStringLiteral("-i")},
        {QStringLiteral("--driver"), QStringLiteral(STRANDLE_TEST_DATA "/sample.pcap")},
        {QStringLiteral("-i"), QStringLiteral("lo"), QStringLiteral(STRANDLE_TEST_DATA "/sample.pcap")},
    };
    for (const QStringList& arguments : bad) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ScanResult run = scan(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String("--help"))) << run.err.toStdString();
    }
    const ScanResult help = scan({QStringLiteral("--help")});
    // The help text documents both live options.
    EXPECT_TRUE(help.out.contains(QLatin1String("-i IFACE|ADDRESS")));
    EXPECT_TRUE(help.out.contains(QLatin1String("--driver")));
}

// Refused, both back-ends say what lets a user capture, and name the helper
// beside the program: one that runs but lacks the capability, and one that
// this user may not run at all (installed for its group alone).
TEST(StrandleScan, UnprivilegedCaptureExplainsTheCapability)
{
    SKIP_UNLESS_ROOT();
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "setpriv (util-linux) is not installed";
    QTemporaryDir groupOnly;
    ASSERT_TRUE(groupOnly.isValid());
    // The folder's mode is 0755, so user 65534 can reach the copied programs.
    QFile::setPermissions(groupOnly.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    for (const char* name : {"strandle-scan", "strandle-capture-helper"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(STRANDLE_BIN_DIR "/") + QLatin1String(name), groupOnly.filePath(QLatin1String(name))));
    // The helper becomes 0750, so user 65534, whose groups are cleared, cannot run it at all. The
    // copy in STRANDLE_BIN_DIR is left to run but without the capability.
    ASSERT_TRUE(QFile::setPermissions(groupOnly.filePath(QStringLiteral("strandle-capture-helper")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup));

    const QString folders[] = {QStringLiteral(STRANDLE_BIN_DIR), groupOnly.path()};
    for (const QString& folder : folders) {
        for (const QStringList& options : {QStringList {}, QStringList {QStringLiteral("--driver")}}) {
            SCOPED_TRACE((folder + QLatin1Char(' ') + options.join(QLatin1Char(' '))).toStdString());
            QProcess process;
            // Runs strandle-scan from the chosen folder as uid and gid 65534 with no supplementary
            // groups, so it holds no privilege of its own.
            process.start(setpriv, QStringList {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                QStringLiteral("--clear-groups"), folder + QStringLiteral("/strandle-scan"),
                                                QStringLiteral("-i"), QStringLiteral("lo")}
                                       + options);
            process.closeWriteChannel();
            ASSERT_TRUE(process.waitForFinished(20000)) << "strandle-scan kept running without the capability";
            const QString err = QString::fromUtf8(process.readAllStandardError());
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
            // The message has to name the helper by its canonical path, the one a user would pass
            // to setcap.
            const QString helper = QFileInfo(folder + QStringLiteral("/strandle-capture-helper")).canonicalFilePath();
            EXPECT_TRUE(err.contains(QLatin1String("strandle-scan: capturing needs root, or membership of group "
                                                   "strandle-capture (sudo adduser USER strandle-capture, then log in "
                                                   "again) while the capture helper holds the CAP_NET_RAW "
                                                   "capability: setcap cap_net_raw+ep ")
                                     + helper + QLatin1Char('\n')))
                << err.toStdString();
            // A refused run must never claim it is capturing.
            EXPECT_FALSE(err.contains(QLatin1String("capturing on lo"))) << err.toStdString();
        }
    }
}

// An unprivileged user captures once the small helper beside the program
// holds the capability: the program itself never does.
TEST(StrandleScan, UnprivilegedCaptureWorksThroughTheCapableHelper)
{
    SKIP_UNLESS_ROOT();
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // With the folders given, findExecutable searches only those, where setcap is usually
    // installed.
    const QString setcap = QStandardPaths::findExecutable(QStringLiteral("setcap"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (setpriv.isEmpty() || setcap.isEmpty())
        GTEST_SKIP() << "setpriv (util-linux) and setcap (libcap2-bin) are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                             | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    for (const char* name : {"strandle-scan", "strandle-capture-helper"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(STRANDLE_BIN_DIR "/") + QLatin1String(name), folder.filePath(QLatin1String(name))));
    const QString helper = folder.filePath(QStringLiteral("strandle-capture-helper"));
    // Grants the capability to the copied helper only. A non-zero result skips the test rather
    // than failing it.
    if (QProcess::execute(setcap, {QStringLiteral("cap_net_raw+ep"), helper}) != 0)
        GTEST_SKIP() << "this file system does not keep file capabilities";

    LoopbackHttpServer server;
    ASSERT_NE(server.port(), 0);
    // The launcher drops to uid and gid 65534 before running the copied strandle-scan, so the
    // capture can only succeed through the helper's capability.
    const QStringList launcher {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), folder.filePath(QStringLiteral("strandle-scan"))};
    for (const bool driver : {false, true}) {
        SCOPED_TRACE(driver ? "--driver" : "raw socket");
        const QStringList options = driver ? QStringList {QStringLiteral("--driver")} : QStringList {};
        const LiveRun run = captureWhileFetching(options, server.port(), mediaAndPage, launcher);
        ASSERT_TRUE(run.ready) << run.result.err.toStdString();
        EXPECT_EQ(run.result.exitCode, 0) << run.result.err.toStdString();
        EXPECT_EQ(run.result.out, QStringLiteral("http://127.0.0.1:%1/media/clip.flv\n").arg(server.port()));
    }
}

} // namespace
