// Decoding and detection as the capture delivers them: the first byte picks
// the raw-socket road (each packet decoded, then the raw-socket handler) or
// the capture-driver road (each packet a frame's text for its handler); the
// rest is a run of packets cut at "\n~~~\n", which pass through one detector
// and one hand-off, as in the program, so that their memory of recent URLs is
// exercised too.

#include "Promise.h"

#include "capture/PacketDecoder.h"
#include "detect/DetectionHandOff.h"
#include "detect/RequestScan.h"
#include "detect/VideoDetector.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::string_view packetBreak = "\n~~~\n";

// The scan's vector road must agree with the plain reading of its promise.
void checkRequestScan(std::string_view text)
{
    const bool expected = text.find("GET /") != std::string_view::npos
        || text.find("Location: ") != std::string_view::npos;
    Promise(HoldsRequestOrRedirect(text) == expected, "HoldsRequestOrRedirect finds exactly GET / and Location: ");
}

class Road {
public:
    explicit Road(bool captureDriver)
        : captureDriver_(captureDriver)
    {
    }

    void examine(std::string_view bytes)
    {
        checkRequestScan(bytes);
        if (captureDriver_) {
            detector_.SnifferV1_OnPacket(bytes);
            return;
        }
        const auto packet = decoder_.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
        if (packet)
            detector_.Sniffer1_OnPacket(*packet);
    }

private:
    void started(const QString& url)
    {
        Promise(!url.contains(QLatin1Char('\r')) && !url.contains(QLatin1Char('\n')),
                "a started job's URL holds no CR or LF");
        Promise(detector_.LastURL() == url, "the hand-off makes the URL it starts the last one");
    }

    bool captureDriver_;
    PacketDecoder decoder_;
    VideoDetector detector_ {{
        .handOff = [this](QString& url) { handOff_.PopDownloadWindow(url); },
        .setRotationTimer = [](bool) {},
    }};
    DetectionHandOff handOff_ {detector_.LastURL(), [this](const BrowserMedia& media) { started(media.URL); }};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The raw-socket handler lets pending events run: it needs an
    // application. It is never deleted: one destroyed at exit would outlive
    // parts of Qt.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Road road((data[0] & 1) != 0);
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    for (;;) {
        const size_t end = rest.find(packetBreak);
        road.examine(rest.substr(0, end));
        if (end == std::string_view::npos)
            return 0;
        rest.remove_prefix(end + packetBreak.size());
    }
}
