#pragma once

#include "capture/PacketDecoder.h"
#include "detect/DetectionHandOff.h"
#include "detect/VideoDetector.h"

#include <sys/time.h>

#include <functional>
#include <span>
#include <string_view>

// The capture-to-hand-off road of the program, without a window: every IPv4
// datagram is decoded and examined by the raw-socket packet handler, and every
// URL the hand-off accepts is reported with the packet that carried it.
class DetectionPipeline {
public:
    struct Detection {
        timeval time;
        const cPacket& packet;
        const QString& url;
    };
    using DetectionHandler = std::function<void(const Detection&)>;

    explicit DetectionPipeline(DetectionHandler onDetection);

    // Decodes and examines one datagram. Its bytes are read in place: they
    // need to stay valid only until this returns.
    void OnDatagram(timeval time, std::span<const uint8_t> bytes);
    // A datagram the raw-socket sniffer has decoded already.
    void OnPacket(timeval time, const cPacket& packet);
    // A whole link-layer frame from the capture-driver sniffer, examined as
    // its text by the driver's packet handler; context names the addresses
    // and ports reported with its URLs (a blank packet when unknown).
    void OnFrame(timeval time, std::string_view frame, const cPacket& context);

private:
    struct Current {
        timeval time {};
        const cPacket* packet = nullptr;
    };

    // Runs examine with time and packet as the context of any hand-off.
    template <typename Examine>
    void examineAs(timeval time, const cPacket& packet, Examine&& examine);

    DetectionHandler onDetection_;
    PacketDecoder decoder_;
    VideoDetector detector_;
    DetectionHandOff handOff_;
    Current current_;
};
