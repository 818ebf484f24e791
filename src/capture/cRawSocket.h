#pragma once

#include "packet/PacketSocket.h"
#include "platform/CaptureHelper.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QVariant>

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>

// The receive-all capture endpoint: a packet socket bound to the interface
// that holds LocalIP, delivering every IPv4 datagram of that interface, in
// both directions, as one OnDataArrival per datagram on the event loop's
// thread. It never sends anything. Failures travel only as OnError, with a
// Winsock error number and its description.
class cRawSocket : public QObject {
    Q_OBJECT

public:
    // Starts the capture of ConnectSock's interface. The default captures
    // directly when privileged, else through the capture helper.
    using SocketOpener = std::function<CaptureHelper::Opened(const CaptureRequest& request)>;

    explicit cRawSocket(QObject* parent = nullptr);
    explicit cRawSocket(SocketOpener opener, QObject* parent = nullptr);
    ~cRawSocket() override;

    // The descriptor of the open socket, -1 when there is none.
    int Handle() const;

    bool Connected() const { return connected_; }
    void setConnected(bool value) { connected_ = value; }

    const QString& LocalIP() const { return localIP_; }
    void setLocalIP(const QString& value) { localIP_ = value; }

    // Accepts only a non-empty numeric value; anything else keeps the old one.
    int32_t LocalPort() const { return localPort_; }
    void setLocalPort(const QVariant& value);

    // The name of the bound address, looked up when first read after a
    // successful ConnectSock (a lookup may wait for a name server, so it is
    // not made unless someone asks).
    QString LocalHost();
    void setLocalHost(const QString& value);

    // Datagrams the kernel dropped for want of buffer space, in all.
    uint64_t Drops();

    // Opens, binds and arms the socket. An invalid (default) QVariant stands
    // for an omitted argument. Success shows as Connected, failures as OnError.
    void ConnectSock(const QVariant& Address = QVariant(), const QVariant& Port = QVariant());

    // Stops reception and closes the socket; Connected is false afterwards.
    void CloseSock();

signals:
    void OnError(int16_t ErrNum, const QString& ErrDesc, QObject* ErrSource);
    void OnDataArrival(const QByteArray& Data, int32_t DataLen);
    // Declared for hosts that forward it: a capture socket never connects.
    void OnConnect();
    // The socket's interface disappeared from the system, so nothing more
    // will arrive. Not raised by CloseSock.
    void OnClose();

private:
    void ReadNotification();
    void CollectDrops(PacketSocket& socket);
    void Report(int code, const char* step);
    void ReportErrno(int error, const char* step);

    SocketOpener opener_;
    // Declared before the notifier, which must go first when both go.
    std::unique_ptr<PacketSocket> socket_;
    std::unique_ptr<QSocketNotifier> notifier_;
    uint64_t connection_ = 0;
    bool connected_ = false;
    QString localIP_;
    int32_t localPort_ = 0;
    QString localHost_;
    bool localHostPending_ = false;
    in_addr boundAddress_ {};
    uint64_t drops_ = 0;
};
