/*
 * Ties a cRawSocket endpoint to a PacketDecoder. The constructor routes the endpoint's signals to
 * private slots, which turn arriving bytes into OnPacket and pass errors and closes on to the
 * host. Interfaces are listed on the first Interfaces() call, and only when the kernel check made
 * at construction passed. setSniffing opens the endpoint on the address of the interface held at
 * that moment, so setInterface must come first; changing the interface while capturing does not
 * reopen the endpoint.
 */
#include "capture/Sniffer.h"

#include "capture/APIWinsock.h"
#include "platform/CaptureHelper.h"
#include "platform/InterfaceList.h"
#include "platform/KernelVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

// A packet socket has no ports; the endpoint still checks the one it is given.
constexpr int32_t CapturePort = 7000;

// The oldest kernel major version that is not supported.
constexpr int UnsupportedMajorVersion = 4;

QString DottedQuad(in_addr address)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address.s_addr);
    return cPacket::DottedQuad({bytes[0], bytes[1], bytes[2], bytes[3]});
}

cInterface ToInterface(const InterfaceAddress& entry)
{
    cInterface item;
    item.setAddress(DottedQuad(entry.address));
    item.setNetworkMask(DottedQuad(entry.netmask));
    item.setBroadcastAddress(DottedQuad(entry.broadcast));
    return item;
}

} // namespace

Sniffer::Sniffer(QObject* parent)
    : Sniffer(&CaptureHelper::Open, parent)
{
}

// The decoder's handler reports out-of-memory with this Sniffer as source. isCompatible_ is fixed
// here, and appPath_ and appTitle_ stay empty when no application object exists yet.
Sniffer::Sniffer(cRawSocket::SocketOpener opener, QObject* parent)
    : QObject(parent)
    , RawSock(std::move(opener))
    , decoder_([this](int32_t ErrNum, const QString& ErrDesc) { emit OnError(ErrNum, ErrDesc, this); })
    , isCompatible_(KernelMajorVersion() > UnsupportedMajorVersion)
{
    connect(&RawSock, &cRawSocket::OnDataArrival, this, &Sniffer::RawSock_OnDataArrival);
    connect(&RawSock, &cRawSocket::OnError, this, &Sniffer::RawSock_OnError);
    connect(&RawSock, &cRawSocket::OnConnect, this, &Sniffer::RawSock_OnConnect);
    connect(&RawSock, &cRawSocket::OnClose, this, &Sniffer::RawSock_OnClose);
    if (QCoreApplication::instance() != nullptr) {
        const QFileInfo program(QCoreApplication::applicationFilePath());
        appPath_ = program.absolutePath();
        appTitle_ = program.fileName();
    }
}

Sniffer::~Sniffer()
{
    // The endpoint closes itself when it goes; what it reports then would
    // reach a Sniffer that is already half gone.
    RawSock.disconnect(this);
}

const InterfaceCollection& Sniffer::Interfaces()
{
    // The flag is set before listing, so a failure is not retried. A host that reads Interfaces
    // from its OnError handler gets the current collection rather than a second listing.
    if (!interfacesListed_) {
        interfacesListed_ = true;
        if (isCompatible_)
            EnumerateInterfaces();
    }
    return interfaces_;
}

void Sniffer::EnumerateInterfaces()
{
    // These three are set, and their PropertyChanged raised, even when listing then fails.
    setWinsockDescription(QStringLiteral("Linux packet socket capture"));
    setWinsockSysStatus(QStringLiteral("Running"));
    setWinsockVersion(QStringLiteral("2.2"));

    std::vector<InterfaceAddress> entries;
    // A nonzero result is an errno value; on failure nothing is added, whatever entries may hold.
    if (const int error = ListInterfaces(entries)) {
        ReportErrno(error);
        return;
    }
    // An empty list is reported as WSASYSNOTREADY, 10091, "Network subsystem is unavailable."
    if (entries.empty()) {
        const int code = APIWinsock::WSASYSNOTREADY;
        emit OnError(code, APIWinsock::ErrorText(code), this);
        return;
    }
    for (const InterfaceAddress& entry : entries)
        interfaces_.Add(ToInterface(entry));
}

void Sniffer::ReportErrno(int error)
{
    const int code = APIWinsock::CodeFromErrno(error);
    emit OnError(code, APIWinsock::ErrorText(code), this);
}

void Sniffer::setInterface(const cInterface& New_Interface)
{
    interface_ = New_Interface;
    emit PropertyChanged(QStringLiteral("Interface"));
}

void Sniffer::setSniffing(bool New_Sniffing)
{
    // When not compatible, the call is ignored: no state change and no PropertyChanged.
    if (!isCompatible_)
        return;
    sniffing_ = New_Sniffing;
    emit PropertyChanged(QStringLiteral("Sniffing"));
    // The Connected checks stop a second true from reopening the endpoint and a false from closing
    // one that is not open; PropertyChanged is raised even when the value is unchanged.
    if (New_Sniffing) {
        if (!RawSock.Connected())
            RawSock.ConnectSock(interface_.Address(), CapturePort);
    } else if (RawSock.Connected()) {
        RawSock.CloseSock();
    }
}

void Sniffer::setWinsockVersion(const QString& New_WinsockVersion)
{
    winsockVersion_ = New_WinsockVersion;
    emit PropertyChanged(QStringLiteral("WinsockVersion"));
}

void Sniffer::setWinsockDescription(const QString& New_WinsockDescription)
{
    winsockDescription_ = New_WinsockDescription;
    emit PropertyChanged(QStringLiteral("WinsockDescription"));
}

void Sniffer::setWinsockSysStatus(const QString& New_WinsockSysStatus)
{
    winsockSysStatus_ = New_WinsockSysStatus;
    emit PropertyChanged(QStringLiteral("WinsockSysStatus"));
}

void Sniffer::setappPath(const QString& New_appPath)
{
    appPath_ = New_appPath;
    emit PropertyChanged(QStringLiteral("AppPath"));
}

void Sniffer::setAppTitle(const QString& New_AppTitle)
{
    appTitle_ = New_AppTitle;
    emit PropertyChanged(QStringLiteral("AppTitle"));
}

QString Sniffer::Resolve(const QString& Address, bool Asynch)
{
    if (!Asynch)
        return Address;
    emit onResolve(Address, Address);
    return {};
}

void Sniffer::RawSock_OnDataArrival(const QByteArray& Data, int32_t DataLen)
{
    // Never read past the bytes actually delivered, whatever the count says.
    const int32_t length = std::min<int32_t>(DataLen, static_cast<int32_t>(Data.size()));
    // The default Copied holding is used, since nothing here keeps Data alive past this call while
    // OnPacket's receivers may keep the record. Fewer than 20 bytes raise nothing.
    if (std::optional<cPacket> packet = decoder_.Decode(reinterpret_cast<const uint8_t*>(Data.constData()), length))
        emit OnPacket(*packet);
}

void Sniffer::RawSock_OnError(int16_t ErrNum, const QString& ErrDesc, QObject* ErrSource)
{
    emit OnError(ErrNum, ErrDesc, ErrSource);
}

void Sniffer::RawSock_OnConnect()
{
    emit OnConnect();
}

void Sniffer::RawSock_OnClose()
{
    // Clearing sniffing_ first means the host sees PropertyChanged for "Sniffing" before OnClose.
    setSniffing(false);
    // Closes a socket left open without being marked connected; on one already
    // closed the endpoint reports the failed shutdown and close.
    RawSock.CloseSock();
    emit OnClose();
}
