// SnifferV against a scripted stand-in for the capture library (every case
// without traffic), and once with libpcap on the real loopback device.
#include "capture/SnifferV.h"
#include "platform/VBPcap.h"
#include "support/Loopback.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// One answer of the stand-in's vpCapture.
struct Poll {
    // Nothing: an empty poll.
    std::optional<Bytes> frame;
    // A byte count reported instead of the frame's own.
    std::optional<int32_t> reportedCount;
};

// What the stand-in library does and what it was asked.
struct Driver {
    // Returned by VBPcapInit, and also the highest number vpSetCurrentAdapter accepts.
    int32_t adapterCount = 3;
    // When set, vpSetCurrentAdapter ignores every number, so the adapter read back stays at 0.
    bool refuseAdapter = false;
    // Makes vpBegin return false; the sniffer then reports vpGetLastError, which here is always
    // "no permission".
    bool beginFails = false;
    // Answers of the coming polls; an empty script means no traffic.
    std::deque<Poll> script;
    // The SetCurrentAdapter, GetCurrentAdapter, SetParam and Begin calls in the order they came.
    // Captures and ends are only counted.
    std::vector<std::string> calls;
    // Counts every vpCapture call, whether it placed a frame or not.
    int polls = 0;
    int begins = 0;
    int ends = 0;
};

// Shares its Driver with the test through shared_ptr, so what was asked can still be read after
// the sniffer that owns this library is deleted.
class FakeLibrary : public VBPcapLibrary {
public:
    explicit FakeLibrary(std::shared_ptr<Driver> driver)
        : driver_(std::move(driver))
    {
    }

    int32_t VBPcapInit() override { return driver_->adapterCount; }

    // A number is accepted only in 1..adapterCount and when refuseAdapter is false. Otherwise the
    // previous selection stays, which is 0 before any accepted call.
    void vpSetCurrentAdapter(int16_t Adapter) override
    {
        driver_->calls.push_back("SetCurrentAdapter " + std::to_string(Adapter));
        if (!driver_->refuseAdapter && Adapter >= 1 && Adapter <= driver_->adapterCount)
            current_ = Adapter;
    }

    int16_t vpGetCurrentAdapter() const override
    {
        driver_->calls.push_back("GetCurrentAdapter");
        return current_;
    }

    void vpSetParam(int32_t Number, int32_t Value) override
    {
        driver_->calls.push_back("SetParam " + std::to_string(Number) + " " + std::to_string(Value));
    }

    bool vpBegin(int32_t Timeout) override
    {
        driver_->calls.push_back("Begin " + std::to_string(Timeout));
        ++driver_->begins;
        return !driver_->beginFails;
    }

    // Takes the next scripted answer. An exhausted script and an answer without a frame both
    // return 0, so there is no traffic.
    int32_t vpCapture(std::span<uint8_t> Buffer, VBPcapHeader& Header) override
    {
        ++driver_->polls;
        if (driver_->script.empty())
            return 0;
        const Poll poll = driver_->script.front();
        driver_->script.pop_front();
        if (!poll.frame)
            return 0;
        // The frame goes to Buffer[1] onward, so the buffer needs one byte more than the frame. A
        // 2000-byte frame fills a 2001-byte buffer.
        std::copy(poll.frame->begin(), poll.frame->end(), Buffer.begin() + 1);
        // A scripted count can exceed what was copied, to test how the sniffer handles an
        // oversized count.
        Header.CapturedBytes = poll.reportedCount.value_or(int32_t(poll.frame->size()));
        return 1;
    }

    void vpEnd() override { ++driver_->ends; }

    // Fixed text, so tests can match the full error message.
    std::string vpGetLastError() const override { return "no permission"; }

private:
    std::shared_ptr<Driver> driver_;
    // 0 means no adapter is selected, and it is what vpGetCurrentAdapter answers until a number is
    // accepted.
    int16_t current_ = 0;
};

// A sniffer on adapter 1 of a stand-in library, with what it raised.
struct Rig {
    // The sniffer is made with new and held by a QPointer. When a case deletes it inside the loop,
    // the pointer becomes null instead of dangling.
    explicit Rig(int32_t timeOut)
        : driver(std::make_shared<Driver>())
        , sniffer(new SnifferV(std::make_unique<FakeLibrary>(driver)))
    {
        sniffer->setAdapter(1);
        sniffer->setTimeOut(timeOut);
        QObject::connect(sniffer, &SnifferV::OnPacket, [this](const std::string& PData) { packets.push_back(PData); });
        QObject::connect(sniffer, &SnifferV::OnError, [this](const QString& text) { errors.push_back(text.toStdString()); });
    }
    // After a case has deleted the sniffer, this is delete of a null pointer, which does nothing,
    // so there is no double delete.
    ~Rig() { delete sniffer; }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Queues each frame with its own size as the reported count.
    void frames(const std::vector<Bytes>& list)
    {
        for (const Bytes& frame : list)
            driver->script.push_back({frame, std::nullopt});
    }

    std::shared_ptr<Driver> driver;
    QPointer<SnifferV> sniffer;
    std::vector<Bytes> packets;
    std::vector<std::string> errors;
};

// An Ethernet header as loopback shows it: zero addresses, type IPv4.
const Bytes LinkHeader("\0\0\0\0\0\0\0\0\0\0\0\0\x08\x00", 14);

// Each pair is read as a number only up to its first non-hex character, so "4Z" gives 4 and "ZZ"
// gives 0. A lone last digit makes a byte of its own, as in "414" giving "A" then 4. Both letter
// cases are accepted.
TEST(SnifferVHexToString, ReadsPairsOfDigits)
{
    const struct {
        std::string hex;
        Bytes text;
    } cases[] = {
        {"", ""},
        {"474554", "GET"},
        {"0D0A", "\r\n"},
        {"0d0a", "\r\n"},
        {"00FF80", Bytes("\0\xFF\x80", 3)},
        {"414", "A\x04"},
        {"4Z", "\x04"},
        {"ZZ41", Bytes("\0A", 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnifferV::HexToString(c.hex), c.text) << c.hex;
}

// A negative count from VBPcapInit reads as 0 adapters. TimeOut defaults to 2000 and capture
// starts off.
TEST(SnifferVCreation, TakesTheAdapterCountAndDefaults)
{
    const struct {
        int32_t found;
        int16_t count;
    } cases[] = {{3, 3}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        auto driver = std::make_shared<Driver>();
        driver->adapterCount = c.found;
        SnifferV sniffer(std::make_unique<FakeLibrary>(driver));
        EXPECT_EQ(sniffer.AdapterCount(), c.count) << c.found;
        EXPECT_EQ(sniffer.TimeOut(), 2000);
        EXPECT_FALSE(sniffer.Sniffering());
    }
}

// Deleting the sniffer calls vpEnd once, even though capture never began.
TEST(SnifferVCreation, EndingTheControlEndsCapture)
{
    Rig rig(1);
    delete rig.sniffer;
    EXPECT_EQ(rig.driver->ends, 1);
}

// The adapter is set, then read back to check it took, before SetParam and Begin. The 20 given to
// Begin does not come from TimeOut, which is 1 here. With TimeOut 1 and no traffic, the loop stops
// at the second empty poll.
TEST(SnifferVStart, SelectsTheAdapterThenBeginsCapture)
{
    Rig rig(1);
    rig.sniffer->setAdapter(2);
    rig.sniffer->setSniffering(true);
    const std::vector<std::string> start(rig.driver->calls.begin(), rig.driver->calls.begin() + 4);
    EXPECT_EQ(start, (std::vector<std::string> {"SetCurrentAdapter 2", "GetCurrentAdapter", "SetParam 6 1024", "Begin 20"}));
    EXPECT_EQ(rig.driver->polls, 2);
}

TEST(SnifferVStart, AnAdapterThatDoesNotTakeStartsNoCapture)
{
    const struct {
        const char* name;
        int16_t adapter;
        bool refuse;
    } cases[] = {{"refused", 1, true}, {"past the last", 4, false}, {"below the first", -1, false}};
    for (const auto& c : cases) {
        Rig rig(1);
        rig.driver->refuseAdapter = c.refuse;
        rig.sniffer->setAdapter(c.adapter);
        rig.sniffer->setSniffering(true);
        EXPECT_EQ(rig.errors, std::vector<std::string> {"Failed to set network adapter for capture."}) << c.name;
        EXPECT_EQ(rig.driver->begins, 0) << c.name;
        EXPECT_EQ(rig.driver->polls, 0) << c.name;
        EXPECT_TRUE(rig.sniffer->Sniffering()) << c.name;
    }
}

// The error text joins a fixed prefix to the library's vpGetLastError.
TEST(SnifferVStart, ACaptureThatCannotBeginIsReported)
{
    Rig rig(1);
    rig.driver->beginFails = true;
    rig.sniffer->setSniffering(true);
    EXPECT_EQ(rig.errors, std::vector<std::string> {"Failed to start capture: no permission"});
    EXPECT_EQ(rig.driver->polls, 0);
}

// Each case's frames are followed by no traffic: the loop ends at the second
// empty poll, after everything was delivered.
TEST(SnifferVFrames, RaisesTheBytesOfFramesThatLookLikeHttp)
{
    // The words are searched for in the whole frame, link header included.
    const Bytes request = LinkHeader + "GET /clip.flv HTTP/1.1\r\nHost: a\r\n\r\n";
    const Bytes binary("\0http\xFF\x80\0", 8);
    // 1997 + 3 = 2000 bytes with the word at the very end, so the search must reach the last byte
    // of a full 2000-byte frame.
    const Bytes full = Bytes(1997, 'x') + "GeT";
    const struct {
        const char* name;
        std::vector<Bytes> frames;
        std::vector<Bytes> packets;
    } cases[] = {
        {"CR LF at their places", {request}, {request}},
        {"NUL and high bytes kept", {binary}, {binary}},
        {"upper-case HTTP", {"HTTP/1.1 200 OK"}, {"HTTP/1.1 200 OK"}},
        {"mixed-case get", {"xgEtx"}, {"xgEtx"}},
        {"neither word", {"POST /form\r\nHost: ht tp ge t\r\n"}, {}},
        {"empty frame", {""}, {}},
        {"a full buffer", {full}, {full}},
        {"in order, others skipped", {"get 1", "none", "http 2"}, {"get 1", "http 2"}},
    };
    for (const auto& c : cases) {
        Rig rig(1);
        rig.frames(c.frames);
        rig.sniffer->setSniffering(true);
        EXPECT_EQ(rig.packets, c.packets) << c.name;
        // With TimeOut 1, giving up comes at the second empty poll and names that count, so every
        // case also ends with "TimeOut2".
        EXPECT_EQ(rig.errors, std::vector<std::string> {"TimeOut2"}) << c.name;
    }
}

// 2001 is one past a full 2000-byte frame. Since TimeOut is 0, only the bad count can end the
// loop. It does so after the first poll, raising no packet and leaving Sniffering true.
TEST(SnifferVFrames, AByteCountPastTheBufferEndsTheLoop)
{
    for (const int32_t count : {2001, 65535}) {
        Rig rig(0);
        rig.driver->script.push_back({"GET /a", count});
        rig.frames({"GET /b"});
        rig.sniffer->setSniffering(true);
        ASSERT_EQ(rig.errors.size(), 1u) << count;
        EXPECT_NE(rig.errors[0].find(std::to_string(count)), std::string::npos) << rig.errors[0];
        EXPECT_TRUE(rig.packets.empty()) << count;
        EXPECT_EQ(rig.driver->polls, 1) << count;
        EXPECT_TRUE(rig.sniffer->Sniffering()) << count;
    }
}

// Giving up comes at empty poll TimeOut+1. "EFEFE" is 5 polls with 3 empty, plus one more empty
// poll making the 4th, so 6 polls in all. "FFF" with TimeOut 1 is 3 frames plus 2 empty polls, so
// 5.
TEST(SnifferVTimeOut, GivesUpAfterTimeOutEmptyPolls)
{
    const struct {
        const char* name;
        int32_t timeOut;
        // F: a frame, E: nothing; no traffic after the script.
        std::string script;
        int polls;
        std::string error;
    } cases[] = {
        {"no traffic", 3, "", 4, "TimeOut4"},
        {"frames do not reset the count", 3, "EFEFE", 6, "TimeOut4"},
        {"frames first", 1, "FFF", 5, "TimeOut2"},
    };
    for (const auto& c : cases) {
        Rig rig(c.timeOut);
        for (const char poll : c.script)
            rig.driver->script.push_back({poll == 'F' ? std::optional<Bytes>("GET") : std::nullopt, std::nullopt});
        QSignalSpy changed(rig.sniffer.data(), &SnifferV::SnifferingChanged);
        rig.sniffer->setSniffering(true);
        EXPECT_EQ(rig.errors, std::vector<std::string> {c.error}) << c.name;
        EXPECT_EQ(rig.driver->polls, c.polls) << c.name;
        EXPECT_TRUE(rig.sniffer->Sniffering()) << c.name;
        // SnifferingChanged fires only when capture is switched on. Giving up does not change
        // Sniffering, so it does not fire again.
        EXPECT_EQ(changed.count(), 1) << c.name;
    }
}

// Run one makes 2 empty polls, then stops on the frame with no error, since 2 < 4. Run two goes on
// from 2 and reports at 4 after two more polls, for 5 in all. The count starts over after a
// report, so run three needs 4 fresh empty polls, for 9.
TEST(SnifferVTimeOut, CountsEmptyPollsAcrossRunsUntilReported)
{
    Rig rig(3);
    // Two empty polls, then a frame whose handler stops capture.
    rig.driver->script = {{std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}, {"GET", std::nullopt}};
    // Connected after the Rig's own handler, so the packet is recorded before capture is stopped.
    QObject::connect(rig.sniffer, &SnifferV::OnPacket, rig.sniffer, [&rig] { rig.sniffer->setSniffering(false); });
    rig.sniffer->setSniffering(true);
    EXPECT_TRUE(rig.errors.empty());

    rig.sniffer->setSniffering(true);
    EXPECT_EQ(rig.errors, std::vector<std::string> {"TimeOut4"});
    EXPECT_EQ(rig.driver->polls, 3 + 2);

    rig.sniffer->setSniffering(true);
    EXPECT_EQ(rig.errors, (std::vector<std::string> {"TimeOut4", "TimeOut4"}));
    EXPECT_EQ(rig.driver->polls, 3 + 2 + 4);
}

// With TimeOut 0 the loop never gives up on empty polls. It yields to the event loop, where this
// zero-interval timer fires and can end it.
TEST(SnifferVTimeOut, ZeroNeverGivesUp)
{
    constexpr int Polls = 5000;
    Rig rig(0);
    // Runs inside the loop's yields, like any handler of the program.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&rig] {
        if (rig.driver->polls >= Polls)
            rig.sniffer->setSniffering(false);
    });
    watcher.start(0);
    rig.sniffer->setSniffering(true);
    EXPECT_GE(rig.driver->polls, Polls);
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty vector.
    EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();
    EXPECT_FALSE(rig.sniffer->Sniffering());
}

// Setting true while the loop runs starts no second loop and no second Begin. The frames are
// handled in that one loop, then 2 empty polls follow, for 5. Deleting the sniffer ends the loop
// right after the first packet.
TEST(SnifferVReentry, HandlersInsideTheLoop)
{
    const struct {
        const char* name;
        std::function<void(Rig&)> onPacket;
        int polls;
        int packets;
    } cases[] = {
        {"False ends the loop", [](Rig& rig) { rig.sniffer->setSniffering(false); }, 1, 1},
        {"True keeps the one loop", [](Rig& rig) { rig.sniffer->setSniffering(true); }, 3 + 2, 3},
        {"destroying the control", [](Rig& rig) { delete rig.sniffer; }, 1, 1},
    };
    for (const auto& c : cases) {
        Rig rig(1);
        rig.frames({"GET /1", "GET /2", "GET /3"});
        QObject::connect(rig.sniffer, &SnifferV::OnPacket, rig.sniffer, [&rig, &c] { c.onPacket(rig); });
        SnifferV* sniffer = rig.sniffer;
        sniffer->setSniffering(true);
        EXPECT_EQ(rig.driver->polls, c.polls) << c.name;
        EXPECT_EQ(int(rig.packets.size()), c.packets) << c.name;
        EXPECT_EQ(rig.driver->begins, 1) << c.name;
    }
}

// The timer's slot runs in the loop's first yield, which comes before any poll. It destroys the
// sniffer, and vpEnd still runs exactly once.
TEST(SnifferVReentry, DestroyedByATimerInsideTheLoop)
{
    Rig rig(0);
    QTimer::singleShot(0, rig.sniffer, [&rig] { delete rig.sniffer; });
    SnifferV* sniffer = rig.sniffer;
    sniffer->setSniffering(true);
    EXPECT_TRUE(rig.sniffer.isNull());
    EXPECT_EQ(rig.driver->ends, 1);
    EXPECT_EQ(rig.driver->polls, 0);
}

// On the real library, the numbers 0, -1 and count+1 leave the selection at 0, and Begin then
// fails with an error set. A valid number is kept when a later one is out of range. Names exist
// for 1..count and are empty past it.
TEST(VBPcapAdapters, ANumberOutOfRangeDoesNotTake)
{
    VBPcap library;
    const int32_t count = library.VBPcapInit();
    ASSERT_GT(count, 0) << "libpcap lists no device, not even lo: " << library.vpGetLastError();
    EXPECT_EQ(library.vpGetCurrentAdapter(), 0);
    for (const int32_t adapter : {0, -1, count + 1})
        library.vpSetCurrentAdapter(int16_t(adapter));
    EXPECT_EQ(library.vpGetCurrentAdapter(), 0);
    EXPECT_FALSE(library.vpBegin(20));
    EXPECT_FALSE(library.vpGetLastError().empty());

    library.vpSetCurrentAdapter(int16_t(count));
    library.vpSetCurrentAdapter(int16_t(count + 1));
    EXPECT_EQ(library.vpGetCurrentAdapter(), count);
    EXPECT_FALSE(library.vpGetAdapterName(int16_t(count)).empty());
    EXPECT_TRUE(library.vpGetAdapterName(int16_t(count + 1)).empty());
}

// A tap device that lives as long as this object (it needs root).
class TemporaryTap {
public:
    // The "%d" in the name lets the kernel pick the number, and it writes the chosen name back
    // into ifr_name. On any failure name_ stays empty, and the test using it skips.
    TemporaryTap()
        : descriptor_(open("/dev/net/tun", O_RDWR | O_CLOEXEC))
    {
        ifreq request {};
        request.ifr_flags = IFF_TAP | IFF_NO_PI;
        std::strncpy(request.ifr_name, "strandletap%d", IFNAMSIZ - 1);
        if (descriptor_ >= 0 && ioctl(descriptor_, TUNSETIFF, &request) == 0)
            name_ = request.ifr_name;
    }
    ~TemporaryTap() { Remove(); }
    TemporaryTap(const TemporaryTap&) = delete;
    TemporaryTap& operator=(const TemporaryTap&) = delete;

    const std::string& name() const { return name_; }
    // Setting -1 keeps the destructor from closing the descriptor again. The test then checks with
    // if_nametoindex that the device is gone.
    void Remove()
    {
        if (descriptor_ >= 0)
            close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_;
    std::string name_;
};

// Adapter numbers are 1-based. 0 means not found, the same value the library uses for no
// selection.
int16_t AdapterNamed(const VBPcap& library, int32_t count, const std::string& name)
{
    for (int16_t adapter = 1; adapter <= count; ++adapter) {
        if (library.vpGetAdapterName(adapter) == name)
            return adapter;
    }
    return 0;
}

// Listing again keeps the selection on its adapter, and drops it when that
// adapter has gone, instead of keeping a number that now names another
// adapter or lies past the end of the list.
TEST(VBPcapAdapters, ListingAgainFollowsTheSelectedAdapter)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a network device needs root";
    TemporaryTap tap;
    if (tap.name().empty())
        GTEST_SKIP() << "no tap device could be made (/dev/net/tun)";
    VBPcap library;
    const int32_t count = library.VBPcapInit();
    const int16_t lo = AdapterNamed(library, count, "lo");
    ASSERT_NE(lo, 0);
    ASSERT_NE(AdapterNamed(library, count, tap.name()), 0) << "libpcap does not list " << tap.name();

    library.vpSetCurrentAdapter(lo);
    // The same devices, listed again, keep lo selected by name.
    ASSERT_EQ(library.VBPcapInit(), count);
    EXPECT_EQ(library.vpGetAdapterName(library.vpGetCurrentAdapter()), "lo");

    library.vpSetCurrentAdapter(AdapterNamed(library, count, tap.name()));
    tap.Remove();
    ASSERT_EQ(if_nametoindex(tap.name().c_str()), 0u) << tap.name() << " is still there";
    // The tap was selected, so listing without it drops the selection to 0 instead of keeping a
    // number that now names another adapter.
    EXPECT_EQ(library.VBPcapInit(), count - 1);
    EXPECT_EQ(library.vpGetCurrentAdapter(), 0);
    EXPECT_FALSE(library.vpBegin(20));
    EXPECT_EQ(library.vpGetLastError(), "no network adapter is selected");
}

TEST(VBPcapAdapters, CaptureBeforeBeginPlacesNothing)
{
    VBPcap library;
    std::array<uint8_t, 2001> buffer {};
    VBPcapHeader header;
    EXPECT_EQ(library.vpCapture(buffer, header), 0);
    EXPECT_EQ(header.CapturedBytes, 0);
}

// Sends text from a client to a server, both on 127.0.0.1; false when a step fails.
bool SendOverLoopback(const std::string& text)
{
    // Short-circuiting skips the send when the connection was not made.
    const Loopback::Connection connection;
    return connection.connected() && connection.send(text);
}

// TimeOut 0 means only the handler that sees the request, or the 5-second bound, ends the loop. A
// plain find is used because the request sits after the link, IP and TCP headers in the frame.
TEST(SnifferVLoopback, CapturesARequestOnLo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "capturing on a device needs CAP_NET_RAW: run the test as root";
    const std::string request = "GET /clip.flv HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

    auto library = std::make_unique<VBPcap>();
    // A reference is kept before the library moves into the sniffer, so adapter names can still be
    // read from it.
    VBPcap& pcap = *library;
    SnifferV sniffer(std::move(library));
    int16_t lo = 0;
    for (int16_t adapter = 1; adapter <= sniffer.AdapterCount(); ++adapter) {
        if (pcap.vpGetAdapterName(adapter) == "lo")
            lo = adapter;
    }
    ASSERT_NE(lo, 0) << "no capture device named lo";
    sniffer.setAdapter(lo);
    sniffer.setTimeOut(0);

    std::vector<std::string> errors;
    bool seen = false;
    bool sent = false;
    QObject::connect(&sniffer, &SnifferV::OnError, [&](const QString& text) { errors.push_back(text.toStdString()); });
    QObject::connect(&sniffer, &SnifferV::OnPacket, &sniffer, [&](const std::string& PData) {
        if (PData.find(request) == std::string::npos)
            return;
        seen = true;
        sniffer.setSniffering(false);
    });
    // Both run inside the loop's yields: the request once capture runs, the
    // bound in case it is never seen.
    QTimer::singleShot(0, &sniffer, [&] { sent = SendOverLoopback(request); });
    QTimer::singleShot(5000, &sniffer, [&] { sniffer.setSniffering(false); });
    sniffer.setSniffering(true);

    // Each message is built only on failure, so front() and the flags are read only when there is
    // something to report.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(sent) << "the loopback client could not send";
    EXPECT_TRUE(seen) << "no captured frame held the request";
}

} // namespace
