#include "detect/VideoDetector.h"

#include "detect/RequestScan.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr auto npos = std::string_view::npos;

constexpr std::array<std::string_view, 9> filterSuffixes = {
    ".js", "css", "vbs", "jpg", "gif", "png", "bmp", "swf", "tml"};

struct MediaMarker {
    std::string_view text;
    bool captureDriver; // the capture-driver handler knows a shorter list
};

constexpr std::array<MediaMarker, 14> mediaMarkers = {{
    {".flv", true}, {".f4v", true}, {".mp3", true}, {".mp4", true}, {".wmv", true},
    {".wma", true}, {".avi", true}, {".mpg", false}, {".m4v", false}, {".asf", false},
    {".rmvb", true}, {".rm", true}, {".iflv", true}, {"videoplayback?", true},
}};

// Characters [from, to) of text, or nothing when the range runs backwards.
bool slice(std::string_view text, size_t from, size_t to, std::string_view& out)
{
    if (to < from)
        return false;
    out = text.substr(from, to - from);
    return true;
}

// The end of the host line: CR LF, or for frame text without one, the
// character before "Connection".
size_t hostLineEnd(std::string_view text, size_t host, bool captureDriver)
{
    const size_t crlf = text.find("\r\n", host);
    if (crlf != npos || !captureDriver)
        return crlf;
    const size_t connection = text.find("Connection", host + 1);
    return connection == npos ? npos : connection - 1;
}

// The end of a redirect value: CR, or for frame text without one, the
// character before "Content-type".
size_t locationEnd(std::string_view text, size_t location, bool captureDriver)
{
    if (!captureDriver)
        return text.find('\r', location);
    const size_t cr = text.find('\r', location + 1);
    if (cr != npos)
        return cr;
    const size_t contentType = text.find("Content-type", location + 1);
    return contentType == npos ? npos : contentType - 1;
}

std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != npos;
}

} // namespace

VideoDetector::VideoDetector(Operations operations)
    : operations_(std::move(operations))
{
}

void VideoDetector::Sniffer1_OnPacket(const cPacket& Packet)
{
    operations_.setRotationTimer(false);
    examine(Packet.data(), Source::RawSocket);
}

void VideoDetector::SnifferV1_OnPacket(std::string_view PData)
{
    std::string text(PData);
    std::erase(text, '\0');
    examine(text, Source::CaptureDriver);
}

void VideoDetector::Sniffer1_OnError(int32_t, const QString&)
{
    operations_.setRotationTimer(true);
}

bool VideoDetector::Filter(std::string_view strUrl)
{
    const std::string tail = asciiLower(strUrl.substr(strUrl.size() - std::min<size_t>(strUrl.size(), 3)));
    return std::find(filterSuffixes.begin(), filterSuffixes.end(), tail) != filterSuffixes.end();
}

void VideoDetector::examine(std::string_view text, Source source)
{
    // A packet without a request line or a redirect can yield nothing: skip it in one pass.
    if (!HoldsRequestOrRedirect(text))
        return;
    if (contains(text, "scanscout") || contains(text, "Error"))
        return;

    std::string candidate;
    bool found = text.find("GET /") != npos ? requestCandidate(text, source, candidate)
                                           : redirectCandidate(text, source, candidate);
    while (found) {
        if (source == Source::RawSocket)
            QCoreApplication::processEvents();
        const QLatin1StringView latin1(candidate.data(), qsizetype(candidate.size()));
        if (lastURL_ == latin1)
            return;
        lastURL_ = latin1;
        if (HoldsMediaMarker(candidate, source == Source::CaptureDriver)) {
            QString url = latin1;
            operations_.handOff(url);
            return;
        }
        found = redirectCandidate(text, source, candidate);
    }
}

bool VideoDetector::requestCandidate(std::string_view text, Source source, std::string& candidate)
{
    const size_t get = text.find("GET /");
    const size_t http = text.find("HTTP/", get);
    if (http == npos)
        return false;
    // From the "/" up to the character before "HTTP/", which a well-formed line has as its space.
    const std::string_view target = text.substr(get + 4, http - get - 5);
    if (Filter(target))
        return false;
    const size_t host = text.find("Host: ");
    if (host == npos)
        return false;
    const size_t end = hostLineEnd(text, host, source == Source::CaptureDriver);
    std::string_view hostLine;
    if (end == npos || !slice(text, host + 6, end, hostLine))
        return false;
    // The host ends at the first CR LF after "Host: " when there is one, so it never holds one.
    candidate = "http://";
    candidate += hostLine;
    candidate += target;
    return true;
}

bool VideoDetector::redirectCandidate(std::string_view text, Source source, std::string& candidate)
{
    const size_t location = text.find("Location: ");
    if (location == npos)
        return false;
    const size_t end = locationEnd(text, location, source == Source::CaptureDriver);
    std::string_view value;
    if (end == npos || !slice(text, location + 10, end, value))
        return false;
    candidate = value;
    return true;
}

// Markers are plain ASCII, so lower-casing the ASCII letters finds them just
// as lower-casing the whole text would.
bool HoldsMediaMarker(std::string_view url, bool shortList)
{
    const std::string lower = asciiLower(url);
    for (const MediaMarker& marker : mediaMarkers) {
        if ((marker.captureDriver || !shortList) && contains(lower, marker.text))
            return true;
    }
    return (contains(lower, "get_video?") && contains(lower, "youtube")) || contains(lower, "getflv");
}
