#include "capture/cRawSocket.h"

#include "capture/APIWinsock.h"
#include "platform/CaptureHelper.h"
#include "platform/HostName.h"
#include "platform/InterfaceList.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QStringList>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>

Q_LOGGING_CATEGORY(rawSocketLog, "strandle.capture.rawsocket")

namespace {

// At most this much of one datagram is ever delivered.
constexpr int ReceiveSize = 4096;

// Anything shorter cannot hold an IPv4 header; it ends the reading of one
// notification, and what follows it waits for the next one.
constexpr int MinimumDatagram = 20;

static_assert(ReceiveSize == CaptureRequest::DatagramSnap, "the capture keeps what one read delivers");

bool IsDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Four parts separated by ".", each non-empty and numeric. The values are not
// range-checked: that is left to the conversion.
bool IsAddress(const QString& text)
{
    const QStringList parts = text.split(u'.');
    return parts.size() == 4
        && std::all_of(parts.begin(), parts.end(), [](const QString& part) { return !part.isEmpty() && IsDigits(part); });
}

// The step of ConnectSock that a failure to start the capture belongs to.
const char* StepName(CaptureChannel::Step step)
{
    switch (step) {
    case CaptureChannel::Step::Bind:
        return "Connect (Bind)";
    case CaptureChannel::Step::Filter:
        return "Connect (IO CTL)";
    default:
        return "Connect (Socket Create)";
    }
}

} // namespace

cRawSocket::cRawSocket(QObject* parent)
    : cRawSocket(&CaptureHelper::Open, parent)
{
}

cRawSocket::cRawSocket(SocketOpener opener, QObject* parent)
    : QObject(parent)
    , opener_(std::move(opener))
{
}

cRawSocket::~cRawSocket()
{
    if (connected_)
        CloseSock();
}

int cRawSocket::Handle() const
{
    return socket_ ? socket_->descriptor() : -1;
}

void cRawSocket::setLocalPort(const QVariant& value)
{
    bool numeric = false;
    const int32_t port = value.toString().toInt(&numeric);
    if (numeric)
        localPort_ = port;
}

QString cRawSocket::LocalHost()
{
    if (localHostPending_) {
        localHost_ = QString::fromStdString(HostNameOf(boundAddress_));
        localHostPending_ = false;
    }
    return localHost_;
}

void cRawSocket::setLocalHost(const QString& value)
{
    localHost_ = value;
    localHostPending_ = false;
}

uint64_t cRawSocket::Drops()
{
    if (socket_)
        CollectDrops(*socket_);
    return drops_;
}

void cRawSocket::ConnectSock(const QVariant& Address, const QVariant& Port)
{
    if (connected_) {
        Report(APIWinsock::WSAEISCONN, "Connect (Already Connected)");
        return;
    }
    if (Address.isValid()) {
        if (!IsAddress(Address.toString())) {
            Report(APIWinsock::WSAEDESTADDRREQ, "Connect (Address Check)");
            return;
        }
        localIP_ = Address.toString();
    } else if (!IsAddress(localIP_)) {
        Report(APIWinsock::WSAEDESTADDRREQ, "Connect (LocalIP Check)");
        return;
    }
    if (Port.isValid())
        setLocalPort(Port);

    // A socket left open while Connected was set false from outside would
    // otherwise keep receiving beside the new one.
    notifier_.reset();
    socket_.reset();

    // A capture has no ports; the port is still checked, so that a bad one is
    // refused the same way on every platform.
    if (static_cast<uint16_t>(localPort_) == 0xFFFF) {
        Report(APIWinsock::WSAEINVAL, "Connect (AddressAssign 1)");
        return;
    }
    in_addr address {};
    address.s_addr = inet_addr(localIP_.toLatin1().constData());
    if (address.s_addr == INADDR_NONE) {
        Report(APIWinsock::WSAEFAULT, "Connect (AddressAssign 2)");
        return;
    }
    const std::string interface = InterfaceHolding(address);
    if (interface.empty()) {
        ReportErrno(EADDRNOTAVAIL, "Connect (Bind)");
        return;
    }
    // The capture arrives bound, filtered and receiving: every IPv4 datagram
    // of the interface, in both directions, which is what receive-all gives.
    CaptureHelper::Opened opened = opener_({CaptureRequest::Kind::Datagrams, interface});
    if (!opened.capture) {
        ReportErrno(opened.error != 0 ? opened.error : EPROTO, StepName(opened.step));
        return;
    }
    socket_ = std::move(opened.capture);
    // Only reads are watched: nothing is ever sent, and a capture has no peer
    // that could connect or close.
    notifier_ = std::make_unique<QSocketNotifier>(socket_->descriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &cRawSocket::ReadNotification);
    ++connection_;
    connected_ = true;
    boundAddress_ = address;
    localHostPending_ = true;
}

void cRawSocket::CloseSock()
{
    // No call on the socket ever blocks, so there is never one to cancel.
    notifier_.reset();
    // Taken out first: an OnError handler below may call CloseSock again.
    const std::unique_ptr<PacketSocket> socket = std::move(socket_);
    if (socket) {
        ReportErrno(socket->stopReceiving(), "Close (Shutdown)");
        CollectDrops(*socket);
        ReportErrno(socket->close(), "Close (CloseSocket)");
    } else {
        // What closing an already closed socket reports, without touching a
        // descriptor number that may now belong to another file.
        Report(APIWinsock::WSAENOTSOCK, "Close (Shutdown)");
        Report(APIWinsock::WSAENOTSOCK, "Close (CloseSocket)");
    }
    connected_ = false;
}

void cRawSocket::ReadNotification()
{
    PacketSocket& socket = *socket_;
    const uint64_t connection = connection_;
    if (const int error = socket.pendingError()) {
        // The kernel notes ENETDOWN when the interface goes down; when it is
        // gone altogether, or the capture behind the socket has ended, the
        // socket is as good as closed.
        if (!socket.ended()) {
            ReportErrno(error, "Winsock Msg (Error Code)");
            return;
        }
        const QPointer<cRawSocket> alive(this);
        if (error != ENETDOWN)
            ReportErrno(error, "Winsock Msg (Error Code)");
        if (alive)
            emit OnClose();
        return;
    }
    QByteArray buffer(ReceiveSize, Qt::Uninitialized);
    auto receive = [&] { return socket.receive({reinterpret_cast<uint8_t*>(buffer.data()), ReceiveSize}); };
    PacketSocket::Received received = receive();
    if (received.length < 0) {
        // Reported even when it only says the queue is empty: an earlier
        // notification may have drained it already.
        ReportErrno(received.error, "Winsock Msg (Data Read 1)");
        return;
    }
    // Reads until the queue is empty; a later failure is that end, not an error.
    // Handlers let pending events run: while this drain goes on, the socket's
    // own notification stays off, or each of them would start a drain nested
    // in this one, one level per queued datagram, until the stack ran out.
    const QPointer<cRawSocket> alive(this);
    notifier_->setEnabled(false);
    while (received.length >= MinimumDatagram) {
        buffer.truncate(received.length);
        emit OnDataArrival(buffer, static_cast<int32_t>(received.length));
        // A handler may have closed or reopened the socket, or deleted us.
        if (!alive || !socket_ || connection_ != connection)
            return;
        buffer = QByteArray(ReceiveSize, Qt::Uninitialized);
        received = receive();
    }
    notifier_->setEnabled(true);
}

void cRawSocket::CollectDrops(PacketSocket& socket)
{
    // The count is advisory: a failed query adds nothing rather than stopping capture.
    const PacketSocket::Statistics statistics = socket.takeStatistics();
    if (statistics.error == 0)
        drops_ += statistics.dropped;
}

void cRawSocket::Report(int code, const char* step)
{
    if (code <= 0)
        return;
    qCDebug(rawSocketLog) << step << code;
    emit OnError(static_cast<int16_t>(code), APIWinsock::ErrorText(code), this);
}

void cRawSocket::ReportErrno(int error, const char* step)
{
    Report(APIWinsock::CodeFromErrno(error), step);
}
