#pragma once

#include "capture/InterfaceCollection.h"
#include "capture/PacketDecoder.h"
#include "capture/cInterface.h"
#include "capture/cPacket.h"
#include "capture/cRawSocket.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

// The raw-socket capture component: finds the machine's IPv4 interfaces, lets
// its host choose one, switches capture on it on and off, and raises OnPacket
// with every datagram decoded. Socket failures reach the host as OnError with
// the endpoint as source, decoding and enumeration failures with the Sniffer
// itself as source. Everything happens on the thread of the event loop.
class Sniffer : public QObject {
    Q_OBJECT

public:
    explicit Sniffer(QObject* parent = nullptr);
    // The opener is handed to the endpoint, for hosts that receive their
    // capture socket from a privileged helper.
    explicit Sniffer(cRawSocket::SocketOpener opener, QObject* parent = nullptr);
    ~Sniffer() override;

    // The interfaces of the machine, listed when first read (so that the host
    // has connected OnError by then) and never again. Empty when not
    // isCompatible or when listing failed.
    const InterfaceCollection& Interfaces();

    // True when the kernel's major version is above 4.
    bool isCompatible() const { return isCompatible_; }

    // Datagrams the kernel dropped for want of buffer space since the
    // control was made, including those counted when capture last stopped.
    uint64_t Drops() { return RawSock.Drops(); }

    const cInterface& Interface() const { return interface_; }
    void setInterface(const cInterface& New_Interface);

    // Whether capture was asked for; the endpoint may still have failed to open.
    bool Sniffing() const { return sniffing_; }
    void setSniffing(bool New_Sniffing);

    // Describe the capture service in the place of the Windows socket library;
    // nothing in the program relies on their values.
    const QString& WinsockVersion() const { return winsockVersion_; }
    void setWinsockVersion(const QString& New_WinsockVersion);
    const QString& WinsockDescription() const { return winsockDescription_; }
    void setWinsockDescription(const QString& New_WinsockDescription);
    const QString& WinsockSysStatus() const { return winsockSysStatus_; }
    void setWinsockSysStatus(const QString& New_WinsockSysStatus);

    // The folder of the program's executable, without a final "/", and its file name.
    const QString& appPath() const { return appPath_; }
    void setappPath(const QString& New_appPath);
    const QString& AppTitle() const { return appTitle_; }
    void setAppTitle(const QString& New_AppTitle);

    // Makes no lookup: returns Address, or raises onResolve and returns the
    // empty text when Asynch.
    QString Resolve(const QString& Address, bool Asynch);

signals:
    void OnPacket(const cPacket& Packet);
    void OnError(int32_t ErrNum, const QString& ErrDesc, QObject* ErrSource);
    void onResolve(const QString& OldAddress, const QString& NewAddress);
    // Declared for hosts that forward it: a capture socket never connects.
    void OnConnect();
    // The endpoint's interface went away; capture is off again.
    void OnClose();
    // A property was let, named as the host knows it.
    void PropertyChanged(const QString& PropertyName);

private:
    void EnumerateInterfaces();
    void ReportErrno(int error);

    void RawSock_OnDataArrival(const QByteArray& Data, int32_t DataLen);
    void RawSock_OnError(int16_t ErrNum, const QString& ErrDesc, QObject* ErrSource);
    void RawSock_OnConnect();
    void RawSock_OnClose();

    cRawSocket RawSock;
    PacketDecoder decoder_;
    InterfaceCollection interfaces_;
    bool interfacesListed_ = false;
    bool isCompatible_ = false;
    cInterface interface_;
    bool sniffing_ = false;
    QString winsockVersion_;
    QString winsockDescription_;
    QString winsockSysStatus_;
    QString appPath_;
    QString appTitle_;
};
