#pragma once

#include "capture/cPacket.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Turns one received IPv4 datagram into a cPacket. The layout is fixed: a
// 20-byte network header at the start and, for TCP and UDP, the ports at bytes
// 20 to 23 whatever the header-length field says. Keeps no state between
// datagrams.
class PacketDecoder {
public:
    // Receives the number and text of a failure inside one decoding step;
    // decoding then goes on with the next step.
    using ErrorHandler = std::function<void(int32_t ErrNum, const QString& ErrDesc)>;

    // How a record holds the datagram's bytes: a copy of its own, or a view
    // of the caller's bytes for a caller whose bytes outlive the record and
    // every copy of it (datagrams read in place from a capture file, each
    // examined before the next is read).
    enum class BytesHeld { Copied, Borrowed };

    explicit PacketDecoder(ErrorHandler onError = {});

    // No record for fewer than 20 bytes; otherwise a record with every field filled.
    std::optional<cPacket> Decode(const uint8_t* Data, int32_t DataLen, BytesHeld held = BytesHeld::Copied) const;

private:
    template <typename Step>
    void guarded(Step&& step) const;

    ErrorHandler onError_;
};

// Renderings of packet text for display: each character's code in the 8-bit
// code page, as two upper-case hex digits or in decimal, each followed by a space.
QString AscToHex(const QString& AscString);
QString AscToDec(const QString& AscString);
