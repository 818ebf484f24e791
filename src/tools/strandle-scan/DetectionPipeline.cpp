#include "DetectionPipeline.h"

DetectionPipeline::DetectionPipeline(DetectionHandler onDetection)
    : onDetection_(std::move(onDetection))
    , detector_({.handOff = [this](QString& url) { handOff_.PopDownloadWindow(url); },
                 .setRotationTimer = [](bool) {}})
    , handOff_(detector_.LastURL(),
               [this](const BrowserMedia& media) { onDetection_({current_.time, *current_.packet, media.URL}); })
{
}

void DetectionPipeline::OnDatagram(timeval time, std::span<const uint8_t> bytes)
{
    // The packet is examined and let go before the caller's bytes change.
    const std::optional<cPacket> packet
        = decoder_.Decode(bytes.data(), int32_t(bytes.size()), PacketDecoder::BytesHeld::Borrowed);
    if (packet)
        OnPacket(time, *packet);
}

void DetectionPipeline::OnPacket(timeval time, const cPacket& packet)
{
    examineAs(time, packet, [&] { detector_.Sniffer1_OnPacket(packet); });
}

void DetectionPipeline::OnFrame(timeval time, std::string_view frame, const cPacket& context)
{
    examineAs(time, context, [&] { detector_.SnifferV1_OnPacket(frame); });
}

template <typename Examine>
void DetectionPipeline::examineAs(timeval time, const cPacket& packet, Examine&& examine)
{
    // Examining a packet may let pending events run, and they may bring the
    // next datagram: keep the outer one's context for its own hand-off.
    const Current outer = current_;
    current_ = {time, &packet};
    examine();
    current_ = outer;
}
