// The endpoint on the real loopback interface. Opening a packet socket needs
// CAP_NET_RAW, so these run as root and skip otherwise. Other programs may use
// loopback at the same time: each test finds its own datagrams by content, and
// waits for a later "sentinel" datagram to know that everything sent before it
// has been delivered.
#include "capture/APIWinsock.h"
#include "capture/cRawSocket.h"
#include "platform/CaptureHelper.h"
#include "support/LocalAddresses.h"
#include "support/Loopback.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Checks only the effective user id, so a process that holds CAP_NET_RAW without being root is
// still skipped; the caller's semicolon ends the statement, and the skip returns from the test
// body, so it must come before anything else runs.
#define REQUIRE_ROOT()                                                                                   \
    if (geteuid() != 0)                                                                                  \
    GTEST_SKIP() << "opening a packet socket needs CAP_NET_RAW: run the test as root"

namespace {

constexpr int WaitMilliseconds = 5000;

// A fixed text that other programs on loopback could also send; the tests tell this run's copy
// apart by its TCP source port, not by its content.
const QByteArray Request = "GET /clip.flv HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Collects what one endpoint delivers.
struct Capture {
    // The spies record only signals emitted after they exist, so a Capture must be built before
    // ConnectSock for a failed connect to show up in errors.
    explicit Capture(cRawSocket& socket)
        : errors(&socket, &cRawSocket::OnError)
        , arrivals(&socket, &cRawSocket::OnDataArrival)
        , closes(&socket, &cRawSocket::OnClose)
    {
    }

    // Scans every arrival recorded so far, taking the datagram bytes from each signal's first
    // argument; every matching copy is returned, so a datagram delivered twice counts twice.
    std::vector<QByteArray> containing(const QByteArray& text) const
    {
        std::vector<QByteArray> found;
        for (const QList<QVariant>& arguments : arrivals) {
            const QByteArray data = arguments.at(0).toByteArray();
            if (data.contains(text))
                found.push_back(data);
        }
        return found;
    }

    bool waitFor(const QByteArray& text)
    {
        // qWaitFor keeps processing events while it polls, and that is what lets the socket's
        // signals reach the spies; false once WaitMilliseconds pass without a match.
        return QTest::qWaitFor([&] { return !containing(text).empty(); }, WaitMilliseconds);
    }

    QString firstError() const
    {
        // An error signal carries a number and a text, joined here with a space, for example
        // "10049 Cannot assign requested address."; empty when no error came.
        return errors.isEmpty() ? QString() : errors[0][0].toString() + ' ' + errors[0][1].toString();
    }

    QSignalSpy errors;
    QSignalSpy arrivals;
    QSignalSpy closes;
};

QByteArray SendSentinel()
{
    return QByteArray::fromStdString(Loopback::SendSentinel());
}

// The TCP source port of an IPv4 datagram, wherever its header ends.
uint16_t SourcePort(const QByteArray& datagram)
{
    // The low nibble of the first byte counts 32-bit words, so 0x45 gives a 20-byte header and the
    // port is read big-endian from bytes 20 and 21: 0x1F, 0x40 gives 8000.
    const int headerLength = (uint8_t(datagram[0]) & 0x0F) * 4;
    return uint16_t(uint8_t(datagram[headerLength]) << 8 | uint8_t(datagram[headerLength + 1]));
}

TEST(cRawSocketLoopback, RequestArrivesOnceAsAnIpv4Datagram)
{
    REQUIRE_ROOT();
    cRawSocket endpoint;
    Capture capture(endpoint);
    endpoint.ConnectSock(QStringLiteral("127.0.0.1"), 7000);
    ASSERT_TRUE(endpoint.Connected()) << capture.firstError().toStdString();

    const Loopback::Connection connection;
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(Request.toStdString()));

    // The request is awaited first and the sentinel after it, so every copy of the request has
    // arrived before they are counted.
    ASSERT_TRUE(capture.waitFor(Request)) << "the request was not delivered";
    const QByteArray sentinel = SendSentinel();
    ASSERT_TRUE(capture.waitFor(sentinel)) << "the sentinel was not delivered";

    std::vector<QByteArray> requests;
    for (const QByteArray& datagram : capture.containing(Request)) {
        if (SourcePort(datagram) == Loopback::PortOf(connection.client()))
            requests.push_back(datagram);
    }
    ASSERT_EQ(requests.size(), 1u) << "loopback shows each datagram leaving and arriving; one copy must reach us";
    // 0x45 is version 4 with a header of five words; byte 9 is the protocol field.
    EXPECT_EQ(uint8_t(requests[0][0]), 0x45);
    EXPECT_EQ(uint8_t(requests[0][9]), IPPROTO_TCP);
    EXPECT_TRUE(requests[0].endsWith(Request));
    EXPECT_TRUE(capture.errors.isEmpty()) << capture.firstError().toStdString();
}

TEST(cRawSocketLoopback, OnlyIpv4IsDelivered)
{
    REQUIRE_ROOT();
    // Bound to ::1 on port 0, so the kernel picks a port, which getsockname reads back for the
    // datagram sent to itself.
    const Loopback::Descriptor receiver(socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 address {};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (receiver.get() < 0 || bind(receiver.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        GTEST_SKIP() << "IPv6 is not available on loopback";
    socklen_t length = sizeof address;
    getsockname(receiver.get(), reinterpret_cast<sockaddr*>(&address), &length);

    cRawSocket endpoint;
    Capture capture(endpoint);
    endpoint.ConnectSock(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(endpoint.Connected()) << capture.firstError().toStdString();

    const QByteArray overIpv6 = "strandle-ipv6-" + QByteArray::number(getpid());
    ASSERT_EQ(sendto(receiver.get(), overIpv6.constData(), size_t(overIpv6.size()), 0,
                  reinterpret_cast<const sockaddr*>(&address), sizeof address),
        overIpv6.size());
    // Sent after the IPv6 datagram, so once the sentinel is seen that datagram has already been
    // delivered if it ever would be.
    const QByteArray sentinel = SendSentinel();
    ASSERT_TRUE(capture.waitFor(sentinel)) << "the sentinel was not delivered";

    EXPECT_TRUE(capture.containing(overIpv6).empty());
    for (const QList<QVariant>& arguments : capture.arrivals)
        EXPECT_EQ(uint8_t(arguments.at(0).toByteArray().at(0)) >> 4, 4);
}

TEST(cRawSocketLoopback, CloseSockStopsDelivery)
{
    REQUIRE_ROOT();
    // Stays open so that the sentinel can still be seen passing once the endpoint under test is
    // closed.
    cRawSocket observer;
    Capture observed(observer);
    observer.ConnectSock(QStringLiteral("127.0.0.1"));
    cRawSocket endpoint;
    Capture capture(endpoint);
    endpoint.ConnectSock(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(observer.Connected() && endpoint.Connected()) << capture.firstError().toStdString();

    endpoint.CloseSock();
    EXPECT_FALSE(endpoint.Connected());
    EXPECT_EQ(endpoint.Handle(), -1);
    // Counted after the close, so only deliveries that come later make the counts differ.
    const int deliveredBeforeClose = capture.arrivals.size();
    const QByteArray sentinel = SendSentinel();
    ASSERT_TRUE(observed.waitFor(sentinel)) << "the sentinel was not delivered";

    EXPECT_EQ(capture.arrivals.size(), deliveredBeforeClose);
    EXPECT_TRUE(capture.errors.isEmpty()) << capture.firstError().toStdString();
    // CloseSock ends delivery without emitting OnClose.
    EXPECT_EQ(capture.closes.size(), 0);
}

TEST(cRawSocketLoopback, LocalHostNamesTheBoundAddress)
{
    REQUIRE_ROOT();
    cRawSocket endpoint;
    // Empty before the endpoint is bound to any address.
    EXPECT_EQ(endpoint.LocalHost(), QString());
    endpoint.ConnectSock(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(endpoint.Connected());
    EXPECT_EQ(endpoint.LocalHost(), QStringLiteral("localhost")) << "127.0.0.1 is localhost in /etc/hosts";
}

TEST(cRawSocketLoopback, AddressNoInterfaceHoldsCannotBeAssigned)
{
    REQUIRE_ROOT();
    const QString unheld = LocalAddresses::Unheld();
    ASSERT_FALSE(unheld.isEmpty()) << "every documentation address is held by an interface";
    cRawSocket endpoint;
    Capture capture(endpoint);
    endpoint.ConnectSock(unheld);

    EXPECT_FALSE(endpoint.Connected());
    ASSERT_EQ(capture.errors.size(), 1);
    // The failed bind is reported once, with the code and text checked below.
    EXPECT_EQ(capture.errors[0][0].toInt(), 10049);
    EXPECT_EQ(capture.errors[0][1].toString(), QStringLiteral("Cannot assign requested address."));
}

TEST(cRawSocketLoopback, OpeningWithoutCapabilityIsPermissionDenied)
{
    REQUIRE_ROOT();
    // The child gives up root for good and reports the errno of the open.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups go first and the gid before the uid, since after setuid the process can no longer
        // change them; exit status 255 is kept to mean this step failed.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(255);
        // No helper: the direct way's refusal is the answer.
        const CaptureHelper::Opened opened = CaptureHelper::OpenWith({CaptureRequest::Kind::Datagrams, "lo"}, {});
        // The exit status carries the errno of the refused open, and 0 means the open succeeded.
        _exit(opened.capture ? 0 : opened.error);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 255) << "could not drop privileges";
    ASSERT_NE(WEXITSTATUS(status), 0) << "an unprivileged user opened a packet socket";
    // The child's errno is turned into the code the endpoint would report, which must be 10013
    // with the text "Permission denied."
    const int code = APIWinsock::CodeFromErrno(WEXITSTATUS(status));
    EXPECT_EQ(code, 10013);
    EXPECT_EQ(APIWinsock::ErrorText(code), QStringLiteral("Permission denied."));
}

} // namespace
