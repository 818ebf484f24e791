#pragma once

#include "capture/PacketDecoder.h"
#include "detect/DetectionHandOff.h"
#include "detect/VideoDetector.h"

#include <sys/time.h>

#include <functional>
#include <span>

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

    void OnDatagram(timeval time, std::span<const uint8_t> bytes);

private:
    struct Current {
        timeval time {};
        const cPacket* packet = nullptr;
    };

    DetectionHandler onDetection_;
    PacketDecoder decoder_;
    VideoDetector detector_;
    DetectionHandOff handOff_;
    Current current_;
};
