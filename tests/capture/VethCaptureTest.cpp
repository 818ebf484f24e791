// Both capture back-ends on an interface that is not loopback. On loopback
// every datagram this machine sends also arrives, so a capture that sees only
// arriving traffic looks complete there; on a network card it misses every
// request the browser sends. Here a veth pair leads to a server in a network
// namespace of the test's own: the request leaves through the veth end in
// this namespace, and must be captured there exactly once, with the answer
// that comes back. As root; skipped where namespaces or veth are missing.
#include "capture/Sniffer.h"
#include "capture/SnifferV.h"
#include "platform/VBPcap.h"

#include "VethNetwork.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int WaitMilliseconds = 5000;

// A text no other traffic carries.
std::string Unique(const char* what)
{
    static int serial = 0;
    return std::string(what) + '-' + std::to_string(getpid()) + '-' + std::to_string(++serial);
}

// What one exchange with the server in the namespace sent and got back.
struct Exchange {
    std::string request;
    std::string answerHead;
    // The request's own line and the sentinel that follows it.
    std::string sentinel;
    uint16_t clientPort = 0;
    // Empty when every step worked.
    std::string failure;
};

class VethCapture : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "making a network namespace and capturing need root: run the test as root";
        network_ = std::make_unique<VethNetwork>();
        if (!network_->unavailable().isEmpty())
            GTEST_SKIP() << network_->unavailable().toStdString();
        ASSERT_TRUE(network_->failure().isEmpty()) << network_->failure().toStdString();
        answerHead_ = "HTTP/1.1 200 OK\r\nX-Run: " + Unique("answer") + "\r\n";
        const QByteArray answer = QByteArray::fromStdString(answerHead_) + "Content-Length: 3\r\nConnection: close\r\n\r\nFLV";
        ASSERT_TRUE(network_->StartServer(answer)) << network_->failure().toStdString();
    }

    // Fetches a media file from the server as a browser would, then sends a
    // UDP datagram out of the same interface. The answer has come back before
    // the sentinel leaves, so once the sentinel is captured the request and
    // the answer have been captured too, or never will be.
    Exchange Fetch() const
    {
        Exchange exchange;
        exchange.request = "GET /" + Unique("clip") + ".flv HTTP/1.1\r\nHost: " + network_->PeerAddress().toStdString()
            + "\r\nUser-Agent: strandle-test\r\n\r\n";
        exchange.answerHead = answerHead_;
        exchange.sentinel = "GET /" + Unique("sentinel");
        const sockaddr_in server = VethNetwork::Address(network_->PeerAddress(), VethNetwork::ServerPort);
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval bound {5, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        std::string answer;
        if (connect(client, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
            exchange.failure = "cannot connect to the server in the namespace";
        } else if (send(client, exchange.request.data(), exchange.request.size(), MSG_NOSIGNAL) != ssize_t(exchange.request.size())) {
            exchange.failure = "cannot send the request";
        } else {
            sockaddr_in own {};
            socklen_t length = sizeof own;
            getsockname(client, reinterpret_cast<sockaddr*>(&own), &length);
            exchange.clientPort = ntohs(own.sin_port);
            char buffer[1024];
            for (ssize_t count; (count = recv(client, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, size_t(count));
            if (answer.rfind(answerHead_, 0) != 0)
                exchange.failure = "the server's answer did not come back: \"" + answer + '"';
        }
        close(client);
        if (exchange.failure.empty() && !SendDatagram(exchange.sentinel))
            exchange.failure = "cannot send the sentinel";
        return exchange;
    }

    bool SendDatagram(const std::string& text) const
    {
        const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The discard port: nothing listens, which does not matter to a capture.
        const sockaddr_in target = VethNetwork::Address(network_->PeerAddress(), 9);
        const bool sent = sendto(sender, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target)
            == ssize_t(text.size());
        close(sender);
        return sent;
    }

    std::unique_ptr<VethNetwork> network_;
    std::string answerHead_;
};

std::vector<std::string> Containing(const std::vector<std::string>& frames, const std::string& text)
{
    std::vector<std::string> found;
    for (const std::string& frame : frames) {
        if (frame.find(text) != std::string::npos)
            found.push_back(frame);
    }
    return found;
}

std::vector<cPacket> Containing(const std::vector<cPacket>& packets, const std::string& text)
{
    std::vector<cPacket> found;
    for (const cPacket& packet : packets) {
        if (packet.data().find(text) != std::string_view::npos)
            found.push_back(packet);
    }
    return found;
}

std::string AddressBytes(const QString& dotted)
{
    const sockaddr_in address = VethNetwork::Address(dotted, 0);
    return std::string(reinterpret_cast<const char*>(&address.sin_addr), 4);
}

const char* const NotSeenGoingOut = "nothing this machine sent out of the veth end was captured: a capture that sees only "
                                    "arriving traffic misses every request a browser sends";

TEST_F(VethCapture, TheSnifferDeliversTheOutgoingRequestOnceAndItsAnswer)
{
    Sniffer sniffer;
    std::vector<cPacket> packets;
    std::vector<std::string> errors;
    QObject::connect(&sniffer, &Sniffer::OnPacket, [&](const cPacket& packet) { packets.push_back(packet); });
    QObject::connect(&sniffer, &Sniffer::OnError, [&](int32_t number, const QString& text, QObject*) {
        errors.push_back(std::to_string(number) + ' ' + text.toStdString());
    });
    const InterfaceCollection& interfaces = sniffer.Interfaces();
    for (int index = 1; index <= interfaces.Count(); ++index) {
        if (interfaces.Item(index)->Address() == network_->LocalAddress())
            sniffer.setInterface(*interfaces.Item(index));
    }
    ASSERT_EQ(sniffer.Interface().Address(), network_->LocalAddress()) << "the Sniffer does not list the veth end";
    sniffer.setSniffing(true);
    ASSERT_TRUE(errors.empty()) << errors.front();

    const Exchange exchange = Fetch();
    ASSERT_EQ(exchange.failure, "");
    // The sentinel also comes back inside the peer's "port unreachable": only
    // the copy going out counts.
    const auto sentinelWentOut = [&] {
        for (const cPacket& packet : Containing(packets, exchange.sentinel)) {
            if (packet.ProtocolNumber() == IPPROTO_UDP && packet.SourceAddress() == network_->LocalAddress())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(sentinelWentOut, WaitMilliseconds)) << NotSeenGoingOut;

    const std::vector<cPacket> requests = Containing(packets, exchange.request);
    ASSERT_EQ(requests.size(), 1u) << "the request must reach the host exactly once";
    EXPECT_EQ(requests[0].ProtocolNumber(), IPPROTO_TCP);
    EXPECT_EQ(requests[0].SourceAddress(), network_->LocalAddress());
    EXPECT_EQ(requests[0].DestAddress(), network_->PeerAddress());
    EXPECT_EQ(requests[0].SourcePort(), exchange.clientPort);
    EXPECT_EQ(requests[0].DestPort(), VethNetwork::ServerPort);
    const std::vector<cPacket> answers = Containing(packets, exchange.answerHead);
    ASSERT_EQ(answers.size(), 1u) << "the answer must reach the host exactly once";
    EXPECT_EQ(answers[0].SourceAddress(), network_->PeerAddress());
    EXPECT_EQ(answers[0].DestPort(), exchange.clientPort);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(VethCapture, SnifferVDeliversTheOutgoingRequestOnceAndItsAnswer)
{
    auto library = std::make_unique<VBPcap>();
    VBPcap& pcap = *library;
    SnifferV sniffer(std::move(library));
    for (int16_t adapter = 1; adapter <= sniffer.AdapterCount(); ++adapter) {
        if (pcap.vpGetAdapterName(adapter) == network_->LocalInterface().toStdString())
            sniffer.setAdapter(adapter);
    }
    ASSERT_NE(sniffer.Adapter(), 0) << "the capture library does not list " << network_->LocalInterface().toStdString();
    sniffer.setTimeOut(0);

    std::vector<std::string> frames;
    std::vector<std::string> errors;
    std::optional<Exchange> exchange;
    bool sentinelSeen = false;
    QObject::connect(&sniffer, &SnifferV::OnError, [&](const QString& text) { errors.push_back(text.toStdString()); });
    QObject::connect(&sniffer, &SnifferV::OnPacket, &sniffer, [&](const std::string& frame) {
        frames.push_back(frame);
        // The sentinel also comes back inside the peer's "port unreachable":
        // only the copy going out counts.
        if (exchange && frame.find(exchange->sentinel) != std::string::npos && frame.size() > 14 + 20
            && uint8_t(frame[14 + 9]) == IPPROTO_UDP && frame.substr(14 + 12, 4) == AddressBytes(network_->LocalAddress())) {
            sentinelSeen = true;
            sniffer.setSniffering(false);
        }
    });
    // The capture loop runs inside setSniffering, and these inside its yields:
    // the exchange once capture runs, the bound in case the sentinel never comes.
    QTimer::singleShot(0, &sniffer, [&] {
        exchange = Fetch();
        if (!exchange->failure.empty())
            sniffer.setSniffering(false);
    });
    QTimer::singleShot(WaitMilliseconds, &sniffer, [&] { sniffer.setSniffering(false); });
    sniffer.setSniffering(true);

    ASSERT_TRUE(exchange.has_value()) << (errors.empty() ? "the capture loop did not run" : errors.front());
    ASSERT_EQ(exchange->failure, "");
    ASSERT_TRUE(sentinelSeen) << NotSeenGoingOut;
    EXPECT_TRUE(errors.empty()) << errors.front();

    const std::vector<std::string> requests = Containing(frames, exchange->request);
    ASSERT_EQ(requests.size(), 1u) << "the request must reach the host exactly once";
    // An Ethernet frame of type IPv4, from this end's address to the peer's.
    const std::string& request = requests[0];
    ASSERT_GT(request.size(), 14u + 20u);
    EXPECT_EQ(request.substr(12, 2), std::string("\x08\x00", 2));
    EXPECT_EQ(request.substr(14 + 12, 4), AddressBytes(network_->LocalAddress()));
    EXPECT_EQ(request.substr(14 + 16, 4), AddressBytes(network_->PeerAddress()));
    const std::vector<std::string> answers = Containing(frames, exchange->answerHead);
    ASSERT_EQ(answers.size(), 1u) << "the answer must reach the host exactly once";
    EXPECT_EQ(answers[0].substr(14 + 12, 4), AddressBytes(network_->PeerAddress()));
}

} // namespace
