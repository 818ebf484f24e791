// The capture component: the order in which interfaces are offered, its
// properties, the forwarding of the endpoint's events over a stand-in for the
// kernel, and live capture of a real HTTP request on loopback (as root).
#include "capture/Sniffer.h"
#include "platform/InterfaceList.h"
#include "platform/KernelVersion.h"
#include "support/LocalAddresses.h"
#include "support/Loopback.h"
#include "support/ScriptedPacketSocket.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <list>
#include <new>

// Lets a test make exactly one allocation of a chosen size fail, so that a
// failure inside decoding can be provoked. Inert unless armed.
namespace {
// Size of the single allocation to fail; 0 means disarmed. It is atomic because operator new may
// be called from any thread of the program.
std::atomic<std::size_t> failingAllocationSize {0};
}

// Replaces the global operator new for the whole test program. compare_exchange_strong swaps the
// armed size for 0 only on an exact match, in one step, so exactly one allocation of that size
// throws even when threads race. A size-0 request asks malloc for 1 byte, so a null from malloc
// always means real failure.
void* operator new(std::size_t size)
{
    std::size_t armed = size;
    if (failingAllocationSize.compare_exchange_strong(armed, 0))
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// Memory from the operator new above comes from malloc, so it must go back through free.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

// The sized form of delete may be called for the same memory, so it goes to free as well.
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

// Upper bound for each wait; QTest::qWaitFor returns as soon as its condition holds.
constexpr int WaitMilliseconds = 5000;

// ---------------------------------------------------------------------------
// The interface order, over hand-made getifaddrs lists.

// Owns the nodes of a hand-made getifaddrs list and the addresses they point to.
class FakeInterfaceList {
public:
    enum Kind { Ethernet, Loopback, PointToPoint };

    // Without a broadcast text, ifa_broadaddr stays null. For a point-to-point kind the same field
    // carries the peer, which the ordering must not show as a broadcast address.
    void AddIpv4(const char* name, Kind kind, const char* address, const char* mask, const char* broadcast = nullptr)
    {
        ifaddrs& node = NewNode(name, kind);
        node.ifa_addr = Ipv4(address);
        node.ifa_netmask = Ipv4(mask);
        if (broadcast != nullptr)
            node.ifa_broadaddr = Ipv4(broadcast);
    }

    // The address is always ::1; only its family matters, since every IPv6 entry is expected to
    // add nothing to the result.
    void AddIpv6(const char* name, Kind kind)
    {
        sockaddr_in6& address = storage_.emplace_back().v6;
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        NewNode(name, kind).ifa_addr = reinterpret_cast<sockaddr*>(&address);
    }

    // Only sll_family is set; these entries stand for the per-interface link-layer records and
    // must add nothing to the result.
    void AddLinkLayer(const char* name, Kind kind)
    {
        sockaddr_ll& address = storage_.emplace_back().link;
        address.sll_family = AF_PACKET;
        NewNode(name, kind).ifa_addr = reinterpret_cast<sockaddr*>(&address);
    }

    // ifa_addr stays null, so the code under test has to cope with a node that has no address.
    void AddWithoutAddress(const char* name, Kind kind) { NewNode(name, kind); }

    // Head of the chain, or null when empty. It stays valid only while this object lives, since
    // this object owns every node and address.
    const ifaddrs* first() const { return nodes_.empty() ? nullptr : &nodes_.front(); }

private:
    // One slot large enough for any of the three address kinds, so a single list can own them all.
    union Storage {
        sockaddr_in v4;
        sockaddr_in6 v6;
        sockaddr_ll link;
    };

    // emplace_back value-initialises the node, so ifa_next and every address pointer start null.
    // Each new node is linked from the one before it, and the last node keeps a null ifa_next that
    // ends the chain.
    ifaddrs& NewNode(const char* name, Kind kind)
    {
        ifaddrs& node = nodes_.emplace_back();
        // Points at the caller's text, a string literal in every call here, so no copy is kept.
        node.ifa_name = const_cast<char*>(name);
        node.ifa_flags = IFF_UP;
        if (kind == Loopback)
            node.ifa_flags |= IFF_LOOPBACK;
        if (kind == Ethernet)
            node.ifa_flags |= IFF_BROADCAST;
        if (kind == PointToPoint)
            node.ifa_flags |= IFF_POINTOPOINT;
        if (nodes_.size() > 1)
            std::prev(nodes_.end(), 2)->ifa_next = &node;
        return node;
    }

    // Parses a dotted IPv4 text into a slot of its own and returns a pointer to that slot.
    sockaddr* Ipv4(const char* text)
    {
        sockaddr_in& address = storage_.emplace_back().v4;
        address.sin_family = AF_INET;
        inet_pton(AF_INET, text, &address.sin_addr);
        return reinterpret_cast<sockaddr*>(&address);
    }

    // Lists, not vectors, because growth must never move a node or an address that another node
    // already points to.
    std::list<ifaddrs> nodes_;
    std::list<Storage> storage_;
};

std::string Text(in_addr address)
{
    return address.s_addr == 0 ? std::string() : std::string(inet_ntoa(address));
}

std::vector<std::string> Describe(const std::vector<InterfaceAddress>& entries)
{
    std::vector<std::string> result;
    for (const InterfaceAddress& entry : entries)
        result.push_back(entry.name + " " + Text(entry.address) + " " + Text(entry.netmask) + " "
            + Text(entry.broadcast));
    return result;
}

// A machine as the kernel lists it: loopback first, an interface with two
// IPv4 addresses, and entries that are not IPv4 addresses at all.
FakeInterfaceList KernelList()
{
    FakeInterfaceList list;
    list.AddLinkLayer("lo", FakeInterfaceList::Loopback);
    list.AddLinkLayer("eth0", FakeInterfaceList::Ethernet);
    list.AddIpv4("lo", FakeInterfaceList::Loopback, "127.0.0.1", "255.0.0.0");
    list.AddIpv4("eth0", FakeInterfaceList::Ethernet, "192.168.1.5", "255.255.255.0", "192.168.1.255");
    list.AddIpv4("tun0", FakeInterfaceList::PointToPoint, "10.8.0.2", "255.255.255.255", "10.8.0.1");
    list.AddIpv4("wlan0", FakeInterfaceList::Ethernet, "172.16.0.9", "255.255.0.0", "172.16.255.255");
    list.AddIpv4("wlan0", FakeInterfaceList::Ethernet, "172.17.0.9", "255.255.0.0", "172.17.255.255");
    // dummy0 has no address, so it never shows in the result, even when it holds the default
    // route.
    list.AddWithoutAddress("dummy0", FakeInterfaceList::Ethernet);
    // IPv6 entries on names that also have IPv4 addresses must add no lines of their own.
    list.AddIpv6("lo", FakeInterfaceList::Loopback);
    list.AddIpv6("wlan0", FakeInterfaceList::Ethernet);
    return list;
}

TEST(InterfaceOrder, DefaultRouteFirstLoopbackLastOthersInKernelOrder)
{
    // lo and tun0 have no broadcast address in the result, so their lines end in a space.
    const std::string lo = "lo 127.0.0.1 255.0.0.0 ";
    const std::string eth0 = "eth0 192.168.1.5 255.255.255.0 192.168.1.255";
    const std::string tun0 = "tun0 10.8.0.2 255.255.255.255 "; // a peer is not a broadcast address
    const std::string wlan0a = "wlan0 172.16.0.9 255.255.0.0 172.16.255.255";
    const std::string wlan0b = "wlan0 172.17.0.9 255.255.0.0 172.17.255.255";
    // The default route's interface comes first, with all of its addresses in kernel order, as
    // wlan0 shows with two. The rest follow in kernel order, and lo always ends the list. An empty
    // name, or dummy0 with no address, leaves plain kernel order without lo at the front.
    const struct {
        const char* defaultRoute;
        std::vector<std::string> expected;
    } cases[] = {
        {"wlan0", {wlan0a, wlan0b, eth0, tun0, lo}},
        {"eth0", {eth0, tun0, wlan0a, wlan0b, lo}},
        {"tun0", {tun0, eth0, wlan0a, wlan0b, lo}},
        {"", {eth0, tun0, wlan0a, wlan0b, lo}},
        {"dummy0", {eth0, tun0, wlan0a, wlan0b, lo}},
    };
    // Built once and read by every case.
    const FakeInterfaceList list = KernelList();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("default route on ") + c.defaultRoute);
        EXPECT_EQ(Describe(OrderInterfaces(list.first(), c.defaultRoute)), c.expected);
    }
}

TEST(InterfaceOrder, EmptyListGivesNoEntries)
{
    // A null head stands for an empty getifaddrs list.
    EXPECT_TRUE(OrderInterfaces(nullptr, "eth0").empty());
}

TEST(InterfaceOrder, DefaultRouteInterfaceFromTheRoutingTable)
{
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // Rows follow the /proc/net/route layout. A default route has destination and mask 00000000.
    // Flag 0001 marks a route up, 0002 one through a gateway and 0004 a host route. So 0003 is an
    // up default route, 0002 is a default route that is down, and 0007 with mask FFFFFFFF is a
    // host route. Among several up default routes the lowest metric wins: 100 picks wlan0 over 300
    // and 600.
    const struct {
        const char* label;
        std::string table;
        std::string expected;
    } cases[] = {
        {"one default route", header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
            "eth0"},
        {"network routes only", header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", ""},
        {"lowest metric wins", header + "eth0\t00000000\t010200C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                + "tun0\t00000000\t0100080A\t0003\t0\t0\t300\t00000000\t0\t0\t0\n",
            "wlan0"},
        {"a route that is down is ignored", header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
            "wlan0"},
        {"a host route to 0.0.0.0 is not the default",
            header + "eth0\t00000000\t010200C0\t0007\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n", ""},
        {"titles only", header, ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DefaultRouteInterface(c.table), c.expected);
    }
}

TEST(KernelVersion, MajorVersionOfRelease)
{
    const struct {
        const char* release;
        int expected;
    } cases[] = {{"6.1.0-18-amd64", 6}, {"4.19.0", 4}, {"10.2", 10}, {"3", 3}, {"", 0}, {"linux-6.1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        EXPECT_EQ(MajorVersionOf(c.release), c.expected);
    }
    // Reads the running kernel, so the call is also checked on the real system.
    EXPECT_GT(KernelMajorVersion(), 0) << "the running kernel's version could not be read";
}

// ---------------------------------------------------------------------------
// The Sniffer over a stand-in for the kernel: a Unix datagram socket pair
// carries the "captured" datagrams; the other calls answer from a script.

using ScriptedPacketSocket::Script;
using ScriptedPacketSocket::ScriptedOpener;

QByteArray TcpDatagram(const QByteArray& payload)
{
    QByteArray bytes(40, '\0');
    bytes[0] = char(0x45);
    bytes[8] = char(64);
    bytes[9] = char(6);
    const char addresses[] = {10, 0, 0, 1, 10, 0, 0, 2};
    bytes.replace(12, 8, QByteArray(addresses, 8));
    const char ports[] = {0x04, char(0xD2), 0x00, 0x50};
    bytes.replace(20, 4, QByteArray(ports, 4));
    return bytes + payload;
}

// Everything a Sniffer raises, in order.
struct Recorder {
    // source keeps the object the signal named, so a test can tell the Sniffer's own errors from
    // its endpoint's.
    struct Error {
        int code;
        QString text;
        QObject* source;
    };

    // The lambdas capture this and have no context object, so they stay connected for the
    // Sniffer's whole life, and the Recorder must not be gone while the Sniffer can still emit.
    // events keeps one combined order across OnPacket, OnError and OnClose. notices collects
    // PropertyChanged names apart.
    explicit Recorder(Sniffer& sniffer)
    {
        QObject::connect(&sniffer, &Sniffer::OnPacket, [this](const cPacket& packet) {
            packets.push_back(packet);
            events.push_back("OnPacket");
        });
        QObject::connect(&sniffer, &Sniffer::OnError, [this](int32_t number, const QString& text, QObject* source) {
            errors.push_back({number, text, source});
            events.push_back("OnError " + std::to_string(number));
        });
        QObject::connect(&sniffer, &Sniffer::OnClose, [this] { events.push_back("OnClose"); });
        QObject::connect(&sniffer, &Sniffer::PropertyChanged,
            [this](const QString& name) { notices.push_back(name.toStdString()); });
    }

    std::vector<cPacket> packets;
    std::vector<Error> errors;
    std::vector<std::string> events;
    std::vector<std::string> notices;
};

cInterface LoopbackInterface()
{
    cInterface item;
    item.setAddress(QStringLiteral("127.0.0.1"));
    return item;
}

// Each test gets a fresh script, a Sniffer that opens through it, and a Recorder. Members are
// built in declaration order, so the script exists before the Sniffer and the Sniffer before the
// Recorder that connects to it.
class SnifferRules : public ::testing::Test {
protected:
    std::shared_ptr<Script> script = std::make_shared<Script>();
    Sniffer sniffer {ScriptedOpener(script)};
    Recorder recorder {sniffer};

    // Precondition for every test that sends datagrams: exactly one scripted open and no error.
    void StartOnLoopback()
    {
        sniffer.setInterface(LoopbackInterface());
        sniffer.setSniffing(true);
        ASSERT_EQ(script->opened, 1);
        ASSERT_TRUE(recorder.errors.empty());
    }

    // Writes to the script's peer end, which the Sniffer reads as captured datagrams; a short send
    // fails the test.
    void Send(const QByteArray& bytes)
    {
        ASSERT_EQ(send(script->peer, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
    }
};

TEST(SnifferOnThisMachine, IsCompatibleAndListsInterfacesFromOne)
{
    Sniffer sniffer;
    Recorder recorder(sniffer);
    ASSERT_TRUE(sniffer.isCompatible()) << "this machine runs a kernel newer than 4";

    const InterfaceCollection& interfaces = sniffer.Interfaces();

    EXPECT_TRUE(recorder.errors.empty());
    // Item is 1-based: 0 and Count()+1 give nothing, and Count() is the last entry.
    ASSERT_GE(interfaces.Count(), 1) << "lo holds 127.0.0.1 on every machine";
    EXPECT_FALSE(interfaces.Item(0).has_value());
    EXPECT_FALSE(interfaces.Item(interfaces.Count() + 1).has_value());
    const std::optional<cInterface> last = interfaces.Item(interfaces.Count());
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->Address(), QStringLiteral("127.0.0.1")) << "loopback comes last";
    EXPECT_EQ(last->NetworkMask(), QStringLiteral("255.0.0.0"));
    EXPECT_EQ(last->BroadcastAddress(), QString()) << "loopback has no broadcast address";
    for (int index = 1; index <= interfaces.Count(); ++index) {
        EXPECT_FALSE(interfaces.Item(index)->Address().isEmpty()) << index;
        EXPECT_EQ(interfaces.Item(index)->Flag(), 0) << index;
    }
    // Interfaces hands back the same collection each time, not a new list.
    EXPECT_EQ(&sniffer.Interfaces(), &interfaces);
    // Only the version's value is pinned; description and status just have to be non-empty.
    EXPECT_EQ(sniffer.WinsockVersion(), QStringLiteral("2.2"));
    EXPECT_FALSE(sniffer.WinsockDescription().isEmpty());
    EXPECT_FALSE(sniffer.WinsockSysStatus().isEmpty());
}

TEST(SnifferOnThisMachine, AppPathAndTitleNameTheProgram)
{
    const Sniffer sniffer;
    // The two split the executable's full path at its last slash, and the directory has no
    // trailing slash.
    EXPECT_EQ(sniffer.appPath() + '/' + sniffer.AppTitle(), QCoreApplication::applicationFilePath());
    EXPECT_FALSE(sniffer.appPath().endsWith(u'/'));
}

TEST_F(SnifferRules, StartsIdleWithAnEmptyInterface)
{
    EXPECT_FALSE(sniffer.Sniffing());
    EXPECT_EQ(sniffer.Interface().Address(), QString());
    // Nothing is opened until sniffing is asked for.
    EXPECT_EQ(script->opened, 0);
}

TEST_F(SnifferRules, SniffingTrueTwiceOpensOnce)
{
    StartOnLoopback();
    // Capture is already on, so nothing more is opened, yet the property still raises its second
    // Sniffing notice.
    sniffer.setSniffing(true);

    EXPECT_TRUE(sniffer.Sniffing());
    EXPECT_EQ(script->opened, 1);
    EXPECT_EQ(script->interface, "lo");
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ(recorder.notices, (std::vector<std::string> {"Interface", "Sniffing", "Sniffing"}));
}

TEST_F(SnifferRules, SniffingFalseClosesTheSocketOnce)
{
    StartOnLoopback();
    sniffer.setSniffing(false);
    // The second false finds nothing to close.
    sniffer.setSniffing(false);

    EXPECT_FALSE(sniffer.Sniffing());
    EXPECT_EQ(script->closed, 1);
    EXPECT_TRUE(recorder.errors.empty()) << "closing when not connected touches nothing";
}

TEST_F(SnifferRules, SniffingFalseWhenIdleOnlyChangesTheProperty)
{
    // Turning off a capture that never started still notifies the property but closes nothing.
    sniffer.setSniffing(false);

    EXPECT_EQ(recorder.notices, std::vector<std::string> {"Sniffing"});
    EXPECT_EQ(script->opened, 0);
    EXPECT_EQ(script->closed, 0);
    EXPECT_TRUE(recorder.errors.empty());
}

TEST(SnifferErrors, EndpointFailuresAreForwardedWithTheEndpointAsSource)
{
    // The codes are Winsock error numbers, each with its text: 10039 for an empty or unparsable
    // address, 10013 for EPERM on open, 10049 for EADDRNOTAVAIL on bind. "10.0.0" has three parts
    // and is refused like the empty text.
    const struct {
        const char* label;
        QString address;
        int openError;
        int bindError;
        int code;
        const char* text;
    } cases[] = {
        {"no interface chosen", "", 0, 0, 10039, "Destination address required."},
        {"not an address", "10.0.0", 0, 0, 10039, "Destination address required."},
        {"no capture permission", "127.0.0.1", EPERM, 0, 10013, "Permission denied."},
        {"no interface holds it", LocalAddresses::Unheld(), 0, EADDRNOTAVAIL, 10049, "Cannot assign requested address."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto script = std::make_shared<Script>();
        script->openError = c.openError;
        script->bindError = c.bindError;
        Sniffer sniffer(ScriptedOpener(script));
        Recorder recorder(sniffer);
        cInterface chosen;
        chosen.setAddress(c.address);
        sniffer.setInterface(chosen);

        sniffer.setSniffing(true);

        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(recorder.errors[0].code, c.code);
        EXPECT_EQ(recorder.errors[0].text, QString::fromLatin1(c.text));
        EXPECT_NE(recorder.errors[0].source, &sniffer);
        // The source is the cRawSocket endpoint, not the Sniffer itself.
        EXPECT_NE(qobject_cast<cRawSocket*>(recorder.errors[0].source), nullptr);
        EXPECT_TRUE(sniffer.Sniffing()) << "Sniffing records the request, not the socket";

        // Asking again tries again.
        const int openedBefore = script->opened;
        // Once open and bind succeed, another setSniffing(true) opens again even though Sniffing
        // is already true, and raises no further error.
        script->openError = 0;
        script->bindError = 0;
        sniffer.setInterface(LoopbackInterface());
        sniffer.setSniffing(true);
        EXPECT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(script->opened, openedBefore + 1);
    }
}

TEST_F(SnifferRules, DatagramsAreDecodedIntoPackets)
{
    StartOnLoopback();
    const QByteArray request = "GET /clip.flv HTTP/1.1\r\n";
    Send(TcpDatagram(request));
    Send(QByteArray(19, 'x')); // too short: no packet, and the end of this read

    // qWaitFor runs the event loop, which lets the Sniffer's reads and signals happen on this
    // thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.packets.empty(); }, WaitMilliseconds));
    ASSERT_EQ(recorder.packets.size(), 1u);
    const cPacket& packet = recorder.packets[0];
    EXPECT_EQ(packet.ProtocolName(), QStringLiteral("TCP-IP"));
    EXPECT_EQ(packet.SourceAddress(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(packet.DestAddress(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(packet.SourcePort(), 1234);
    EXPECT_EQ(packet.DestPort(), 80);
    // The whole datagram, headers included: 40 + 24 = 64.
    EXPECT_EQ(packet.Size(), 40 + request.size());
    EXPECT_TRUE(packet.data().ends_with(request.toStdString()));
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(SnifferRules, DecodingFailuresNameTheSnifferAndDecodingGoesOn)
{
    StartOnLoopback();
    // 1500 bytes are copied into the packet record, which allocates one more
    // for the terminating zero.
    const QByteArray datagram = TcpDatagram(QByteArray(1460, 'a'));
    failingAllocationSize = size_t(datagram.size()) + 1;
    Send(datagram);

    const bool delivered = QTest::qWaitFor([&] { return !recorder.packets.empty(); }, WaitMilliseconds);
    // exchange(0) disarms at once, so no later allocation of that size fails. A value still armed
    // means the expected allocation never happened.
    const bool armed = failingAllocationSize.exchange(0) != 0;
    ASSERT_TRUE(delivered);
    ASSERT_FALSE(armed) << "the copy of the bytes was not the allocation expected";
    ASSERT_EQ(recorder.errors.size(), 1u);
    // Error 7 comes from the Sniffer itself, not the endpoint, and decoding still delivers the
    // whole packet afterwards.
    EXPECT_EQ(recorder.errors[0].code, 7);
    EXPECT_EQ(recorder.errors[0].text, QStringLiteral("Out of memory"));
    EXPECT_EQ(recorder.errors[0].source, &sniffer);
    ASSERT_EQ(recorder.packets.size(), 1u);
    EXPECT_EQ(recorder.packets[0].Size(), datagram.size()) << "the steps after the failing one still ran";
    EXPECT_EQ(recorder.packets[0].DestPort(), 80);
    EXPECT_EQ(recorder.events, (std::vector<std::string> {"OnError 7", "OnPacket"}));
}

TEST_F(SnifferRules, EndpointCloseStopsSniffingThenRaisesOnClose)
{
    StartOnLoopback();
    // The interface disappears: the kernel notes ENETDOWN on the socket.
    script->pendingErrors.push_back(ENETDOWN);
    script->ended = true;
    Send(TcpDatagram("x"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.events.empty() && recorder.events.back() == "OnClose"; },
        WaitMilliseconds));
    // Capture is switched off by the endpoint's close, without a setSniffing call.
    EXPECT_FALSE(sniffer.Sniffing());
    EXPECT_EQ(script->closed, 1);
    // The second close finds the socket closed already and says so twice.
    EXPECT_EQ(recorder.events, (std::vector<std::string> {"OnError 10038", "OnError 10038", "OnClose"}));
    for (const Recorder::Error& error : recorder.errors) {
        EXPECT_EQ(error.text, QStringLiteral("Socket operation on nonsocket."));
        EXPECT_NE(qobject_cast<cRawSocket*>(error.source), nullptr);
    }
    // The stop caused by the close raises a Sniffing notice, just as setSniffing does.
    EXPECT_EQ(recorder.notices, (std::vector<std::string> {"Interface", "Sniffing", "Sniffing"}));

    // Capture can be switched on again afterwards.
    sniffer.setSniffing(true);
    // The script now counts two opens.
    EXPECT_EQ(script->opened, 2);
}

TEST_F(SnifferRules, PropertyLetsSendTheirNotices)
{
    // Each setter raises PropertyChanged with its own property name; setappPath's notice reads
    // "AppPath".
    sniffer.setWinsockVersion(QStringLiteral("1.1"));
    sniffer.setWinsockDescription(QStringLiteral("d"));
    sniffer.setWinsockSysStatus(QStringLiteral("s"));
    sniffer.setappPath(QStringLiteral("/opt/strandle"));
    sniffer.setAppTitle(QStringLiteral("strandle"));

    EXPECT_EQ(recorder.notices,
        (std::vector<std::string> {"WinsockVersion", "WinsockDescription", "WinsockSysStatus", "AppPath", "AppTitle"}));
    EXPECT_EQ(sniffer.WinsockVersion(), QStringLiteral("1.1"));
    EXPECT_EQ(sniffer.WinsockDescription(), QStringLiteral("d"));
    EXPECT_EQ(sniffer.WinsockSysStatus(), QStringLiteral("s"));
    EXPECT_EQ(sniffer.appPath(), QStringLiteral("/opt/strandle"));
    EXPECT_EQ(sniffer.AppTitle(), QStringLiteral("strandle"));
}

TEST_F(SnifferRules, ResolveMakesNoLookup)
{
    QSignalSpy resolves(&sniffer, &Sniffer::onResolve);
    // The same holds for the empty text, an address and a name alike. Without lookup, Resolve
    // returns the input and raises nothing. With lookup, it returns the empty text and raises
    // onResolve once, carrying the input twice.
    for (const QString& address : {QString(), QStringLiteral("127.0.0.1"), QStringLiteral("example.invalid")}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(sniffer.Resolve(address, false), address);
        EXPECT_TRUE(resolves.isEmpty());
        EXPECT_EQ(sniffer.Resolve(address, true), QString());
        ASSERT_EQ(resolves.size(), 1);
        EXPECT_EQ(resolves.takeFirst(), (QList<QVariant> {address, address}));
    }
}

// ---------------------------------------------------------------------------
// Live capture on loopback. Opening a packet socket needs CAP_NET_RAW.

std::vector<cPacket> Containing(const std::vector<cPacket>& packets, const std::string& text)
{
    std::vector<cPacket> found;
    for (const cPacket& packet : packets)
        if (packet.data().find(text) != std::string_view::npos)
            found.push_back(packet);
    return found;
}

TEST(SnifferLoopback, RealRequestArrivesOnceAndStopsWithSniffing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "opening a packet socket needs CAP_NET_RAW: run the test as root";
    Sniffer sniffer;
    Recorder recorder(sniffer);
    const InterfaceCollection& interfaces = sniffer.Interfaces();
    // Picks the loopback entry by its address; Item is 1-based.
    for (int index = 1; index <= interfaces.Count(); ++index)
        if (interfaces.Item(index)->Address() == QStringLiteral("127.0.0.1"))
            sniffer.setInterface(*interfaces.Item(index));
    ASSERT_EQ(sniffer.Interface().Address(), QStringLiteral("127.0.0.1"));
    sniffer.setSniffing(true);
    // The message is only built when the assertion fails, and only then does errors[0] exist.
    ASSERT_TRUE(recorder.errors.empty()) << recorder.errors[0].code;

    const Loopback::Connection connection;
    ASSERT_TRUE(connection.connected());
    const std::string request = "GET /clip.flv HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_TRUE(connection.send(request));

    const std::string sentinel = Loopback::SendSentinel();
    // Captures are judged only once the sentinel text has turned up among the packets.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Containing(recorder.packets, sentinel).empty(); }, WaitMilliseconds))
        << "the sentinel was not captured";
    const std::vector<cPacket> requests = Containing(recorder.packets, request);
    ASSERT_EQ(requests.size(), 1u) << "loopback shows each datagram twice; it must reach the host once";
    const cPacket& packet = requests[0];
    EXPECT_EQ(packet.ProtocolName(), QStringLiteral("TCP-IP"));
    EXPECT_EQ(packet.ProtocolNumber(), 6);
    EXPECT_EQ(packet.SourceAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(packet.DestAddress(), QStringLiteral("127.0.0.1"));
    // The ports come from the connection's own sockets, so this is the client's request to the
    // server, not a reply.
    EXPECT_EQ(packet.SourcePort(), Loopback::PortOf(connection.client()));
    EXPECT_EQ(packet.DestPort(), Loopback::PortOf(connection.server()));
    // Size agrees with the number of bytes the record holds.
    EXPECT_EQ(packet.Size(), int32_t(packet.data().size()));
    EXPECT_TRUE(recorder.errors.empty());

    // A second capture on loopback stays on: once it has the sentinel sent
    // after the stop, a socket the Sniffer left open would have had it too.
    Sniffer observer;
    Recorder observed(observer);
    observer.setInterface(sniffer.Interface());
    observer.setSniffing(true);
    ASSERT_TRUE(observed.errors.empty()) << observed.errors[0].code;
    // Stopped only after the observer is running, so anything sent from here on reaches the
    // observer.
    sniffer.setSniffing(false);
    // Packets held at the stop; the count must not grow afterwards.
    const size_t capturedBeforeStop = recorder.packets.size();
    const std::string later = "GET /later.flv HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_TRUE(connection.send(later));
    const std::string afterStop = Loopback::SendSentinel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Containing(observed.packets, afterStop).empty(); }, WaitMilliseconds))
        << "the sentinel was not captured";
    // The observer saw the later request once, yet the stopped Sniffer saw nothing more.
    EXPECT_EQ(Containing(observed.packets, later).size(), 1u);
    EXPECT_EQ(recorder.packets.size(), capturedBeforeStop);
    EXPECT_TRUE(recorder.errors.empty());
}

} // namespace
