#include "LiveCapture.h"

#include "StopSignals.h"
#include "capture/APIWinsock.h"
#include "capture/PacketDecoder.h"
#include "capture/Sniffer.h"
#include "capture/SnifferV.h"
#include "platform/CaptureHelper.h"
#include "platform/InterfaceList.h"
#include "platform/LinkLayer.h"
#include "packet/PacketRing.h"
#include "platform/VBPcap.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <arpa/inet.h>
#include <net/if_arp.h>
#include <sys/time.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// The capture library of the driver sniffer, counting every frame it delivers
// (the sniffer passes on only those that look like HTTP) and telling about
// empty polls, so that a stop can wait until what was captured is read.
class CountingLibrary : public VBPcapLibrary {
public:
    int32_t VBPcapInit() override { return pcap_.VBPcapInit(); }
    void vpSetCurrentAdapter(int16_t Adapter) override { pcap_.vpSetCurrentAdapter(Adapter); }
    int16_t vpGetCurrentAdapter() const override { return pcap_.vpGetCurrentAdapter(); }
    void vpSetParam(int32_t Number, int32_t Value) override { pcap_.vpSetParam(Number, Value); }
    bool vpBegin(int32_t Timeout) override { return pcap_.vpBegin(Timeout); }
    void vpEnd() override { pcap_.vpEnd(); }
    std::string vpGetLastError() const override { return pcap_.vpGetLastError(); }

    int32_t vpCapture(std::span<uint8_t> Buffer, VBPcapHeader& Header) override
    {
        const int32_t result = pcap_.vpCapture(Buffer, Header);
        if (result > 0)
            ++frames;
        else if (onEmptyPoll)
            onEmptyPoll();
        return result;
    }

    std::string AdapterName(int16_t Adapter) const { return pcap_.vpGetAdapterName(Adapter); }
    uint64_t Drops() { return pcap_.vpGetDrops(); }

    uint64_t frames = 0;
    std::function<void()> onEmptyPoll;

private:
    VBPcap pcap_;
};

timeval Now()
{
    timeval now {};
    gettimeofday(&now, nullptr);
    return now;
}

// Whether libpcap hands over this interface's frames with an Ethernet header
// (Ethernet devices and the loopback device), from the kernel's device type.
bool HasEthernetFrames(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name.starts_with('.'))
        return false;
    QFile type(QStringLiteral("/sys/class/net/%1/type").arg(QString::fromStdString(name)));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    const int number = type.readAll().trimmed().toInt();
    return number == ARPHRD_ETHER || number == ARPHRD_LOOPBACK;
}

constexpr int64_t DriverStopGraceMs = 1000;
// What the capture holds when a stop comes is handed over within the ring's
// hand-over time; a stop waits a few of those so that it is still examined.
constexpr int RawSocketStopGraceMs = 5 * int(PacketRing::HandOverMs);

} // namespace

LiveCapture::LiveCapture(const ScanOptions& options, UrlPrinter& printer, FILE* messages, UrlHandler onUrl)
    : options_(options)
    , printer_(printer)
    , messages_(messages)
    , onUrl_(std::move(onUrl))
    , pipeline_([this](const DetectionPipeline::Detection& detection) {
        ++handOffs_;
        printer_.Print(detection);
        // Someone reads these as they come, often through a pipe.
        std::fflush(stdout);
        if (onUrl_)
            onUrl_(detection.url);
    })
{
}

int LiveCapture::Run()
{
    Target target;
    if (!Resolve(target))
        return 2;
    return options_.driver ? RunDriver(target) : RunRawSocket(target);
}

bool LiveCapture::Resolve(Target& target)
{
    const std::string& given = options_.interface;
    std::vector<InterfaceAddress> entries;
    if (const int error = ListInterfaces(entries)) {
        std::fprintf(messages_, "strandle-scan: cannot list the network interfaces: %s\n", std::strerror(error));
        return false;
    }
    in_addr address {};
    const bool byAddress = inet_pton(AF_INET, given.c_str(), &address) == 1;
    for (const InterfaceAddress& entry : entries) {
        const bool match = byAddress ? entry.address.s_addr == address.s_addr : entry.name == given;
        if (match) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &entry.address, text, sizeof text);
            target = {entry.name, text};
            return true;
        }
    }
    // The driver also captures on an interface without an IPv4 address; it
    // names the unknown ones itself.
    if (options_.driver && !byAddress) {
        target = {given, {}};
        return true;
    }
    if (byAddress)
        std::fprintf(messages_, "strandle-scan: no network interface has the address %s\n", given.c_str());
    else
        std::fprintf(messages_, "strandle-scan: no network interface %s with an IPv4 address\n", given.c_str());
    return false;
}

// The one program that may hold the capture capability: the helper beside
// strandle-scan, also when this user may not run it (outside its group).
QString LiveCapture::CapabilityHolder() const
{
    return QString::fromStdString(CaptureHelper::HelperPath());
}

void LiveCapture::Fail(const QString& reason, bool permission)
{
    std::fprintf(messages_, "strandle-scan: capture on %s failed: %s\n", options_.interface.c_str(),
                 reason.toLocal8Bit().constData());
    if (permission) {
        std::fprintf(messages_,
                     "strandle-scan: capturing needs root, or membership of group %s (sudo adduser USER %s, then "
                     "log in again) while the capture helper holds the CAP_NET_RAW capability: "
                     "setcap cap_net_raw+ep %s\n",
                     CaptureHelper::GroupName, CaptureHelper::GroupName, CapabilityHolder().toLocal8Bit().constData());
    }
    failed_ = true;
}

void LiveCapture::PrintReady(const Target& target)
{
    if (target.address.empty())
        std::fprintf(messages_, "strandle-scan: capturing on %s\n", target.name.c_str());
    else
        std::fprintf(messages_, "strandle-scan: capturing on %s (%s)\n", target.name.c_str(), target.address.c_str());
    std::fflush(messages_);
}

void LiveCapture::PrintSummary(const std::string& drops)
{
    std::fprintf(messages_,
                 "strandle-scan: packets seen: %llu, URLs handed off: %llu, datagrams dropped by the kernel: %s\n",
                 static_cast<unsigned long long>(packets_), static_cast<unsigned long long>(handOffs_),
                 drops.c_str());
}

int LiveCapture::RunRawSocket(const Target& target)
{
    Sniffer sniffer;
    bool capturing = false;
    QObject::connect(&sniffer, &Sniffer::OnError, [&](int32_t ErrNum, const QString& ErrDesc, QObject*) {
        // A read notification can find the queue already drained: no failure.
        if (capturing && ErrNum == APIWinsock::WSAEWOULDBLOCK)
            return;
        Fail(QStringLiteral("%1 (error %2)").arg(ErrDesc).arg(ErrNum), ErrNum == APIWinsock::WSAEACCES);
        QCoreApplication::exit(1);
    });
    QObject::connect(&sniffer, &Sniffer::OnClose, [&] {
        Fail(QStringLiteral("the interface went away"), false);
        QCoreApplication::exit(1);
    });
    QObject::connect(&sniffer, &Sniffer::OnPacket, [&](const cPacket& packet) {
        ++packets_;
        pipeline_.OnPacket(Now(), packet);
    });
    if (!sniffer.isCompatible()) {
        Fail(QStringLiteral("the raw-socket capture needs a Linux kernel newer than 4.x"), false);
        return 1;
    }

    const InterfaceCollection& interfaces = sniffer.Interfaces();
    if (failed_)
        return 1;
    std::optional<cInterface> chosen;
    for (int index = 1; index <= interfaces.Count() && !chosen; ++index) {
        if (interfaces.Item(index)->Address() == QString::fromStdString(target.address))
            chosen = interfaces.Item(index);
    }
    if (!chosen) {
        std::fprintf(messages_, "strandle-scan: no capture interface has the address %s\n", target.address.c_str());
        return 2;
    }

    // Installed before capture starts, so that an early interrupt still ends
    // it cleanly.
    const StopSignals stopSignals([] { QTimer::singleShot(RawSocketStopGraceMs, [] { QCoreApplication::exit(0); }); });
    sniffer.setInterface(*chosen);
    sniffer.setSniffing(true);
    if (failed_)
        return 1;
    capturing = true;
    PrintReady(target);
    QCoreApplication::exec();
    capturing = false;
    // Closing collects the kernel's last drop count.
    sniffer.setSniffing(false);
    PrintSummary(std::to_string(sniffer.Drops()));
    return failed_ ? 1 : 0;
}

int LiveCapture::RunDriver(const Target& target)
{
    auto owned = std::make_unique<CountingLibrary>();
    CountingLibrary& library = *owned;
    SnifferV sniffer(std::move(owned));
    int16_t adapter = 0;
    for (int16_t index = 1; index <= sniffer.AdapterCount() && adapter == 0; ++index) {
        if (library.AdapterName(index) == target.name)
            adapter = index;
    }
    if (adapter == 0) {
        std::fprintf(messages_, "strandle-scan: libpcap knows no adapter %s\n", target.name.c_str());
        return 2;
    }
    sniffer.setAdapter(adapter);
    // Live capture goes on through any quiet spell until interrupted.
    sniffer.setTimeOut(0);

    // The addresses of a frame are only printed with --json.
    const bool framesGiveAddresses = options_.json && HasEthernetFrames(target.name);
    const PacketDecoder decoder;
    QObject::connect(&sniffer, &SnifferV::OnPacket, [&](const std::string& frame) {
        const timeval time = Now();
        cPacket context;
        if (framesGiveAddresses) {
            const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
            if (const auto datagram = LinkLayer::Ipv4Datagram(LinkLayer::Ethernet, bytes)) {
                if (std::optional<cPacket> decoded = decoder.Decode(datagram->data(), int32_t(datagram->size())))
                    context = std::move(*decoded);
            }
        }
        pipeline_.OnFrame(time, frame, context);
    });
    QObject::connect(&sniffer, &SnifferV::OnError, [&](const QString& Description) {
        const QString lower = Description.toLower();
        Fail(Description, lower.contains(QLatin1String("permission")) || lower.contains(QLatin1String("not permitted")));
        sniffer.setSniffering(false);
    });

    // A stop waits for the first empty poll, so that frames captured before
    // the interrupt are still examined; under unending traffic it comes a
    // moment later regardless.
    bool stopping = false;
    const StopSignals stopSignals([&] {
        if (stopping)
            return;
        stopping = true;
        library.onEmptyPoll = [&] { sniffer.setSniffering(false); };
        QTimer::singleShot(DriverStopGraceMs, &sniffer, [&] { sniffer.setSniffering(false); });
    });
    // The capture loop lets events run only once capture has begun.
    bool started = false;
    QTimer::singleShot(0, &sniffer, [&] {
        started = true;
        if (!failed_)
            PrintReady(target);
    });
    sniffer.setSniffering(true);
    if (!started)
        return 1;
    packets_ = library.frames;
    PrintSummary(std::to_string(library.Drops()));
    return failed_ ? 1 : 0;
}
