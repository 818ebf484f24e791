/*
 * Reads the fixed fields of an IPv4 header straight from their byte offsets into a cPacket, adding
 * the TCP or UDP ports when the datagram is long enough. Steps that allocate run inside guarded,
 * which turns an out-of-memory failure into an onError_ call and lets the remaining steps go on,
 * so a record is still returned. The two Asc functions are independent text renderings.
 */
#include "capture/PacketDecoder.h"

#include "capture/LocalClock.h"

#include <new>

namespace {

constexpr int32_t headerLength = 20;
constexpr int32_t outOfMemory = 7;

// Returns a reference to a function-local static, so the reference stays valid for the life of the
// program. Every protocol number outside the switch shares the one "(UNKNOWN)" text.
const QString& protocolName(uint8_t number)
{
    static const QString ip = QStringLiteral("IP");
    static const QString icmp = QStringLiteral("ICMP");
    static const QString igmp = QStringLiteral("IGMP");
    static const QString tcp = QStringLiteral("TCP-IP");
    static const QString udp = QStringLiteral("UDP-IP");
    static const QString raw = QStringLiteral("RAW");
    static const QString unknown = QStringLiteral("(UNKNOWN)");
    switch (number) {
    case 0: return ip;
    case 1: return icmp;
    case 2: return igmp;
    case 6: return tcp;
    case 17: return udp;
    case 255: return raw;
    default: return unknown;
    }
}

cPacket::Address addressAt(const uint8_t* bytes)
{
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Network order, high byte first: bytes 0x1F 0x90 give 0x1F90, which is 8080.
int32_t bigEndian16(const uint8_t* bytes)
{
    return (bytes[0] << 8) | bytes[1];
}

} // namespace

PacketDecoder::PacketDecoder(ErrorHandler onError)
    : onError_(std::move(onError))
{
}

template <typename Step>
void PacketDecoder::guarded(Step&& step) const
{
    // Only std::bad_alloc is caught, so any other exception leaves Decode. With no handler set,
    // the failure is dropped silently.
    try {
        step();
    } catch (const std::bad_alloc&) {
        if (onError_)
            onError_(outOfMemory, QStringLiteral("Out of memory"));
    }
}

std::optional<cPacket> PacketDecoder::Decode(const uint8_t* Data, int32_t DataLen, BytesHeld held) const
{
    if (DataLen < headerLength)
        return std::nullopt;

    cPacket packet;
    const std::span<const uint8_t> bytes(Data, static_cast<size_t>(DataLen));
    // `data` and `Data3` share one copy of the bytes (or the caller's bytes);
    // `Data2` is rendered from them on read.
    if (held == BytesHeld::Borrowed)
        packet.borrowData3(bytes);
    else
        guarded([&] { packet.setData3(bytes); });
    packet.setSize(DataLen);
    guarded([&] {
        const LocalClock::Reading now = LocalClock::now();
        packet.setCreatedDate(now.date);
        packet.setCreatedTime(now.time);
    });
    packet.setDestAddress(addressAt(Data + 16));
    packet.setSourceAddress(addressAt(Data + 12));
    packet.setTimeToLive(Data[8]);
    const uint8_t protocol = Data[9];
    packet.setProtocolNumber(protocol);
    packet.setProtocolName(protocolName(protocol));
    // The length check keeps the reads of bytes 20 to 23 inside the buffer, so a 22-byte UDP
    // datagram gets no ports.
    if ((protocol == 6 || protocol == 17) && DataLen >= 24) {
        packet.setDestPort(bigEndian16(Data + 22));
        packet.setSourcePort(bigEndian16(Data + 20));
    }
    return packet;
}

QString AscToHex(const QString& AscString)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(AscString.size() * 3);
    for (const QChar c : AscString) {
        // A character above 0xFF has no 8-bit code and is shown as 0; 'A' (65, 0x41) becomes "41
        // ".
        const char16_t code = c.unicode() <= 0xFF ? c.unicode() : 0;
        text += QLatin1Char(digits[code >> 4]);
        text += QLatin1Char(digits[code & 0xF]);
        text += QLatin1Char(' ');
    }
    return text;
}

QString AscToDec(const QString& AscString)
{
    QString text;
    for (const QChar c : AscString) {
        text += QString::number(c.unicode() <= 0xFF ? c.unicode() : 0);
        text += QLatin1Char(' ');
    }
    return text;
}
