// The endpoint's rules, over a stand-in for the kernel (support/ScriptedPacketSocket).
#include "capture/cRawSocket.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>

#include "support/LocalAddresses.h"
#include "support/ScriptedPacketSocket.h"

namespace {

using ScriptedPacketSocket::Script;
using ScriptedPacketSocket::ScriptedOpener;


// Builds a datagram of the given length filled with one byte, then overwrites byte 0 with 0x45.
// The fill therefore shows from index 1 on, which is why the order test reads index 20. Length
// must be at least 1, or bytes[0] is out of range.
QByteArray Datagram(int length, char fill)
{
    QByteArray bytes(length, fill);
    bytes[0] = char(0x45);
    return bytes;
}

// One OnError emission as a code and text pair. The defaulted == compares both fields, so a whole
// vector of emissions can be checked in one EXPECT_EQ.
struct Error {
    int code;
    QString text;
    bool operator==(const Error&) const = default;
};

// Lets gtest print an Error in failure messages as its code followed by its quoted text, instead
// of raw bytes.
void PrintTo(const Error& error, std::ostream* out)
{
    *out << error.code << " \"" << error.text.toStdString() << "\"";
}

// Each test gets a fresh Script shared with the opener, a socket built on it, and spies on all
// three signals before any call is made. Declaration order matters: script is initialized before
// socket uses it, and the spies after socket because they take its address.
class RawSocketRules : public ::testing::Test {
protected:
    std::shared_ptr<Script> script = std::make_shared<Script>();
    cRawSocket socket {ScriptedOpener(script)};
    QSignalSpy errorSpy {&socket, &cRawSocket::OnError};
    QSignalSpy arrivalSpy {&socket, &cRawSocket::OnDataArrival};
    QSignalSpy closeSpy {&socket, &cRawSocket::OnClose};

    // An ASSERT inside this void helper returns only from the helper, not from the test. A test
    // calling it keeps running after a failed connect.
    void Connect()
    {
        socket.ConnectSock(QStringLiteral("127.0.0.1"), 7000);
        ASSERT_TRUE(socket.Connected());
        ASSERT_TRUE(errors().empty());
    }

    void Send(const QByteArray& bytes)
    {
        // The socket reads whatever is written to script->peer as queued datagrams. The assertion
        // requires each buffer to go out whole in one send call.
        ASSERT_EQ(send(script->peer, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
    }

    // Argument 0 is read as int16_t for the code and argument 1 as the text. Argument 2 must be
    // the socket itself, so every error names its sender.
    std::vector<Error> errors() const
    {
        std::vector<Error> result;
        for (const QList<QVariant>& arguments : errorSpy) {
            EXPECT_EQ(arguments.at(2).value<QObject*>(), &socket);
            result.push_back({arguments.at(0).value<int16_t>(), arguments.at(1).toString()});
        }
        return result;
    }

    // Also checks that the length argument of each arrival equals the size of its data.
    std::vector<QByteArray> arrivals() const
    {
        std::vector<QByteArray> result;
        for (const QList<QVariant>& arguments : arrivalSpy) {
            const QByteArray data = arguments.at(0).toByteArray();
            EXPECT_EQ(arguments.at(1).toInt(), data.size());
            result.push_back(data);
        }
        return result;
    }
};

// One ConnectSock call that must be refused. The three error fields are injected into the script
// for open, bind and reception; expected is the single OnError emission, and localIPAfter is what
// LocalIP reads afterwards.
struct ConnectCase {
    const char* label;
    QString localIP; // before the call
    QVariant address; // invalid: omitted
    QVariant port;
    int openError;
    int bindError;
    int receiveAllError;
    Error expected;
    int opened; // captures the call started (and, failing, ended again)
    QString localIPAfter;
};

// Each row builds its own Script and socket, so no state carries from one row to the next. Every
// row needs exactly one error, no connection, handle -1 and no capture left open.
TEST(cRawSocket, ConnectSockRefusesInOrderAndLeavesNoSocketOpen)
{
    const Error destination {10039, "Destination address required."};
    const Error badAddress {10014, "Bad address."};
    const QString loopback = QStringLiteral("127.0.0.1");
    const QString unheld = LocalAddresses::Unheld();
    // The unheld row needs an address that no interface holds; with an empty result the test stops
    // instead of running that row on nothing.
    ASSERT_FALSE(unheld.isEmpty()) << "every documentation address is held by an interface";
    const ConnectCase cases[] = {
        {"no address, empty LocalIP", "", QVariant(), QVariant(), 0, 0, 0, destination, 0, ""},
        {"no address, LocalIP not an address", "10.0.0", QVariant(), QVariant(), 0, 0, 0, destination, 0, "10.0.0"},
        {"empty address", loopback, QString(), QVariant(), 0, 0, 0, destination, 0, loopback},
        {"three parts", loopback, "10.0.0", QVariant(), 0, 0, 0, destination, 0, loopback},
        {"five parts", loopback, "1.2.3.4.5", QVariant(), 0, 0, 0, destination, 0, loopback},
        {"empty part", loopback, "1..2.3", QVariant(), 0, 0, 0, destination, 0, loopback},
        {"letters", loopback, "a.1.1.1", QVariant(), 0, 0, 0, destination, 0, loopback},
        {"sign", loopback, "-1.1.1.1", QVariant(), 0, 0, 0, destination, 0, loopback},
        {"passes the test, fails the conversion", "", "999.1.1.1", QVariant(), 0, 0, 0, badAddress, 0, "999.1.1.1"},
        {"converts to the not-an-address value", "", "255.255.255.255", QVariant(), 0, 0, 0, badAddress, 0,
            "255.255.255.255"},
        {"port field all ones", "", loopback, 65535, 0, 0, 0, {10022, "Invalid argument."}, 0, loopback},
        {"no local interface holds it", "", unheld, QVariant(), 0, 0, 0,
            {10049, "Cannot assign requested address."}, 0, unheld},
        {"no capture permission", "", loopback, QVariant(), EPERM, 0, 0, {10013, "Permission denied."}, 0, loopback},
        {"access refused", "", loopback, QVariant(), EACCES, 0, 0, {10013, "Permission denied."}, 0, loopback},
        {"the interface went away meanwhile", "", loopback, QVariant(), 0, ENODEV, 0,
            {10049, "Cannot assign requested address."}, 0, loopback},
        {"reception refused", "", loopback, QVariant(), 0, 0, ENOBUFS, {10055, "No buffer space available."}, 0,
            loopback},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto script = std::make_shared<Script>();
        script->openError = c.openError;
        script->bindError = c.bindError;
        script->receiveAllError = c.receiveAllError;
        cRawSocket socket(ScriptedOpener(script));
        QSignalSpy errorSpy(&socket, &cRawSocket::OnError);
        // LocalIP is set before the call, so the rows that omit the address fall back to it.
        socket.setLocalIP(c.localIP);

        // An invalid QVariant passed here stands for an omitted argument.
        socket.ConnectSock(c.address, c.port);

        ASSERT_EQ(errorSpy.size(), 1);
        EXPECT_EQ((Error {errorSpy[0][0].value<int16_t>(), errorSpy[0][1].toString()}), c.expected);
        EXPECT_FALSE(socket.Connected());
        EXPECT_EQ(socket.Handle(), -1);
        EXPECT_EQ(socket.LocalIP(), c.localIPAfter);
        EXPECT_EQ(script->opened, c.opened);
        EXPECT_EQ(script->open, 0);
    }
}

TEST_F(RawSocketRules, ConnectCapturesOnTheInterfaceOfTheGivenAddress)
{
    Connect();
    EXPECT_GE(socket.Handle(), 0);
    EXPECT_EQ(socket.LocalIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(socket.LocalPort(), 7000);
    EXPECT_EQ(script->interface, "lo");
}

// ConnectSock with no arguments takes its address from LocalIP.
TEST_F(RawSocketRules, ConnectWithoutAddressUsesLocalIP)
{
    socket.setLocalIP(QStringLiteral("127.0.0.1"));
    socket.ConnectSock();
    EXPECT_TRUE(socket.Connected());
    EXPECT_EQ(script->interface, "lo");
}

// A second ConnectSock while connected emits one already-connected error. It keeps the handle, the
// addresses and the single open.
TEST_F(RawSocketRules, ConnectWhileConnectedReportsAndChangesNothing)
{
    Connect();
    const int handle = socket.Handle();

    socket.ConnectSock(QStringLiteral("10.1.2.3"), 80);

    EXPECT_EQ(errors(), (std::vector<Error> {{10056, "Socket is already connected."}}));
    EXPECT_TRUE(socket.Connected());
    EXPECT_EQ(socket.Handle(), handle);
    EXPECT_EQ(socket.LocalIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(socket.LocalPort(), 7000);
    EXPECT_EQ(script->opened, 1);
}

// Clearing Connected by hand lets ConnectSock proceed. The old capture is closed as the new one
// opens, so two opens leave one still open.
TEST_F(RawSocketRules, ConnectAfterConnectedWasClearedReplacesTheOldSocket)
{
    Connect();
    socket.setConnected(false);
    Connect();
    EXPECT_EQ(script->opened, 2);
    EXPECT_EQ(script->open, 1);
}

// Starting from the default 0, numbers and numeric strings are taken. An empty string, "abc" and
// an invalid QVariant each leave the earlier 8080, and the final 0 shows that zero itself is
// accepted.
TEST(cRawSocket, LocalPortAcceptsOnlyNumericValues)
{
    struct Case {
        QVariant value;
        int32_t expected;
    };
    const Case cases[] = {
        {7000, 7000}, {QStringLiteral("8080"), 8080}, {QString(), 8080}, {QStringLiteral("abc"), 8080},
        {QVariant(), 8080}, {0, 0},
    };
    cRawSocket socket;
    EXPECT_EQ(socket.LocalPort(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        socket.setLocalPort(c.value);
        EXPECT_EQ(socket.LocalPort(), c.expected);
    }
}

// All three datagrams are queued before the event loop runs, so one processEvents must deliver
// them in send order. The 5000-byte one arrives cut to its first 4096 bytes, and the 20-byte one
// shows that 20 bytes is enough to be delivered.
TEST_F(RawSocketRules, OneNotificationDeliversEveryQueuedDatagramInOrder)
{
    Connect();
    const QByteArray a = Datagram(20, 'a');
    const QByteArray b = Datagram(1500, 'b');
    const QByteArray c = Datagram(5000, 'c');
    Send(a);
    Send(b);
    Send(c);

    QCoreApplication::processEvents();

    EXPECT_EQ(arrivals(), (std::vector<QByteArray> {a, b, c.left(4096)}));
    EXPECT_TRUE(errors().empty()) << "the empty queue at the end of a drain is not an error";
}

// The packet handler lets pending events run while the socket still holds
// datagrams: that must not start another drain inside this one, or a steady
// stream nests one drain per datagram until the stack runs out.
TEST_F(RawSocketRules, HandlerThatLetsEventsRunDoesNotNestDrains)
{
    Connect();
    constexpr int queued = 50;
    for (int i = 0; i < queued; ++i)
        Send(Datagram(40, char('A' + i % 26)));
    // depth counts handler calls currently on the stack and deepest keeps its peak. The peak must
    // stay 1 although each handler call runs the event loop while up to 49 datagrams are still
    // queued.
    int depth = 0;
    int deepest = 0;
    QObject::connect(&socket, &cRawSocket::OnDataArrival, [&] {
        deepest = std::max(deepest, ++depth);
        QCoreApplication::processEvents();
        --depth;
    });

    QCoreApplication::processEvents();

    EXPECT_EQ(deepest, 1);
    ASSERT_EQ(arrivals().size(), size_t(queued));
    for (int i = 0; i < queued; ++i)
        EXPECT_EQ(arrivals()[size_t(i)][20], char('A' + i % 26)) << "datagram " << i << " out of order";
    EXPECT_TRUE(errors().empty());
}

// The 19-byte datagram is one byte under the 20 that test 211 delivers. It is dropped without any
// error and ends the current round: the first processEvents gives only a, and c waits for the
// next.
TEST_F(RawSocketRules, ShortDatagramIsDroppedAndEndsTheNotification)
{
    Connect();
    const QByteArray a = Datagram(30, 'a');
    const QByteArray c = Datagram(30, 'c');
    Send(a);
    Send(Datagram(19, 'b'));
    Send(c);

    QCoreApplication::processEvents();
    EXPECT_EQ(arrivals(), (std::vector<QByteArray> {a}));

    QCoreApplication::processEvents();
    EXPECT_EQ(arrivals(), (std::vector<QByteArray> {a, c}));
    EXPECT_TRUE(errors().empty());
}

// The script makes the first read fail with EAGAIN. Unlike the empty queue that ends a drain, this
// failure is reported; the datagram stays queued and arrives on the next round.
TEST_F(RawSocketRules, FailedFirstReadIsReportedAndDeliversNothing)
{
    Connect();
    const QByteArray a = Datagram(40, 'a');
    script->receiveErrors = {EAGAIN};
    Send(a);

    QCoreApplication::processEvents();
    EXPECT_EQ(errors(), (std::vector<Error> {{10035, "Resource temporarily unavailable."}}));
    EXPECT_TRUE(arrivals().empty());

    QCoreApplication::processEvents();
    EXPECT_EQ(arrivals(), (std::vector<QByteArray> {a}));
}

// The notification itself carries ENETDOWN and the script is not marked ended. The error is
// reported without OnClose, and the datagram is still delivered on the next round.
TEST_F(RawSocketRules, NotificationCarryingAnErrorReportsItAndDeliversNothing)
{
    Connect();
    const QByteArray a = Datagram(40, 'a');
    script->pendingErrors = {ENETDOWN};
    Send(a);

    QCoreApplication::processEvents();
    EXPECT_EQ(errors(), (std::vector<Error> {{10050, "Network is down."}}));
    EXPECT_TRUE(arrivals().empty());
    EXPECT_EQ(closeSpy.size(), 0);

    QCoreApplication::processEvents();
    EXPECT_EQ(arrivals(), (std::vector<QByteArray> {a}));
}

// The same ENETDOWN with ended set is taken as the interface going away. It raises OnClose alone,
// with no error and no data.
TEST_F(RawSocketRules, RemovedInterfaceRaisesOnClose)
{
    Connect();
    script->pendingErrors = {ENETDOWN};
    script->ended = true;
    Send(Datagram(40, 'a'));

    QCoreApplication::processEvents();

    EXPECT_EQ(closeSpy.size(), 1);
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(arrivals().empty());
}

// A capture helper that dies leaves nothing to read: its end is reported once
// as an error and as a close, instead of readiness that never goes away.
TEST_F(RawSocketRules, CaptureThatEndsOtherwiseReportsWhyAndCloses)
{
    // Unlike ENETDOWN in the previous test, EPIPE with ended set yields both an error and a close.
    Connect();
    script->pendingErrors = {EPIPE};
    script->ended = true;
    Send(Datagram(40, 'a'));

    QCoreApplication::processEvents();

    EXPECT_EQ(errors(), (std::vector<Error> {{10107, "System call failure."}}));
    EXPECT_EQ(closeSpy.size(), 1);
    EXPECT_TRUE(arrivals().empty());
}

// The handler, connected with the socket as its context, closes the socket on the first arrival.
// The second datagram is never delivered, and closing from inside the drain leaves no capture open
// and reports no error.
TEST_F(RawSocketRules, HandlerThatClosesTheSocketEndsTheDrain)
{
    Connect();
    QObject::connect(&socket, &cRawSocket::OnDataArrival, &socket, [this] { socket.CloseSock(); });
    Send(Datagram(40, 'a'));
    Send(Datagram(40, 'b'));

    QCoreApplication::processEvents();

    EXPECT_EQ(arrivals().size(), 1u);
    EXPECT_FALSE(socket.Connected());
    EXPECT_EQ(script->open, 0);
    EXPECT_TRUE(errors().empty());
}

// Closing before the event loop runs discards the queued datagram. A close asked for by the caller
// never raises OnClose.
TEST_F(RawSocketRules, CloseSockStopsDeliveryWithoutOnClose)
{
    Connect();
    Send(Datagram(40, 'a'));

    socket.CloseSock();
    QCoreApplication::processEvents();

    EXPECT_FALSE(socket.Connected());
    EXPECT_EQ(socket.Handle(), -1);
    EXPECT_EQ(script->closed, 1);
    EXPECT_EQ(script->open, 0);
    EXPECT_TRUE(arrivals().empty());
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(closeSpy.size(), 0);
}

// A failure to stop reception is reported, but the capture is still closed and Connected cleared.
TEST_F(RawSocketRules, CloseSockThatFailsToStopReceptionStillCloses)
{
    Connect();
    script->stopError = EOPNOTSUPP;

    socket.CloseSock();

    EXPECT_EQ(errors(), (std::vector<Error> {{10045, "Operation not supported."}}));
    EXPECT_EQ(script->closed, 1);
    EXPECT_EQ(script->open, 0);
    EXPECT_FALSE(socket.Connected());
}

// Connected is forced true with nothing opened. CloseSock then reports not-a-socket once for
// stopping reception and once for closing, and raises no OnClose.
TEST_F(RawSocketRules, CloseSockWithoutSocketReportsBothSteps)
{
    socket.setConnected(true);

    socket.CloseSock();

    const Error notSocket {10038, "Socket operation on nonsocket."};
    EXPECT_EQ(errors(), (std::vector<Error> {notSocket, notSocket}));
    EXPECT_FALSE(socket.Connected());
    EXPECT_EQ(closeSpy.size(), 0);
}

// Successive queries to the script yield 3, 4 and 5, and Drops keeps a running sum. It reads 0
// before connecting without taking a value, then 3, then 3+4=7, and CloseSock takes the last 5,
// giving 12.
TEST_F(RawSocketRules, DropsAccumulateAcrossQueriesAndTheClose)
{
    script->drops = {3, 4, 5};
    EXPECT_EQ(socket.Drops(), 0u);
    Connect();
    EXPECT_EQ(socket.Drops(), 3u);
    EXPECT_EQ(socket.Drops(), 7u);
    socket.CloseSock();
    EXPECT_EQ(socket.Drops(), 12u);
}

// Destroying a connected socket at the end of the scope closes its capture: one close, nothing
// left open.
TEST(cRawSocket, EndingWhileConnectedClosesTheSocket)
{
    auto script = std::make_shared<Script>();
    {
        cRawSocket socket(ScriptedOpener(script));
        // Only the address is given here; the port is left to its default.
        socket.ConnectSock(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(socket.Connected());
        ASSERT_EQ(script->open, 1);
    }
    EXPECT_EQ(script->closed, 1);
    EXPECT_EQ(script->open, 0);
}

} // namespace
