#pragma once

#include "capture/cPacket.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// True when the URL holds one of the markers of media fetches (a media file's
// suffix, a player's query), in any case. The capture-driver handler knows a
// shorter list of suffixes (shortList); the browser companion uses the full one.
bool HoldsMediaMarker(std::string_view url, bool shortList = false);

// Recognises media requests and redirects in the text of captured packets and
// hands each new candidate URL off. Works on plain text searches of one packet
// at a time: no stream reassembly, no look at ports or direction.
class VideoDetector {
public:
    // The detector's two outside operations.
    struct Operations {
        // Hand a candidate URL off (the callee may change the text).
        std::function<void(QString& URL)> handOff;
        // Switch the interface-rotation timer on (true) or off (false).
        std::function<void(bool enabled)> setRotationTimer;
    };

    explicit VideoDetector(Operations operations);

    // Packet handler of the raw-socket sniffer.
    void Sniffer1_OnPacket(const cPacket& Packet);
    // Packet handler of the capture-driver sniffer: the text of a whole frame.
    void SnifferV1_OnPacket(std::string_view PData);
    // Error handler of the raw-socket sniffer: any socket error starts the rotation timer.
    void Sniffer1_OnError(int32_t ErrNum, const QString& ErrDesc);

    // True when the lower-cased target ends in a suffix of pages, scripts and pictures.
    static bool Filter(std::string_view strUrl);

    // The last candidate examined; the hand-off also sets it to the URL it accepts.
    QString& LastURL() { return lastURL_; }

private:
    enum class Source { RawSocket, CaptureDriver };

    void examine(std::string_view text, Source source);
    static bool requestCandidate(std::string_view text, Source source, std::string& candidate);
    static bool redirectCandidate(std::string_view text, Source source, std::string& candidate);

    Operations operations_;
    QString lastURL_;
};
