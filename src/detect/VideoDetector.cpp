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
    const char* text;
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

std::string withoutCrLfPairs(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        else
            result += text[i];
    }
    return result;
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
    std::string tail(strUrl.substr(strUrl.size() - std::min<size_t>(strUrl.size(), 3)));
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return std::find(filterSuffixes.begin(), filterSuffixes.end(), tail) != filterSuffixes.end();
}

void VideoDetector::examine(std::string_view text, Source source)
{
    // A packet without a request line or a redirect can yield nothing: skip it in one pass.
    if (!HoldsRequestOrRedirect(text))
        return;
    if (text.find("scanscout") != npos || text.find("Error") != npos)
        return;

    QString candidate;
    bool found = text.find("GET /") != npos ? requestCandidate(text, source, candidate)
                                           : redirectCandidate(text, source, candidate);
    while (found) {
        if (source == Source::RawSocket)
            QCoreApplication::processEvents();
        if (candidate == lastURL_)
            return;
        lastURL_ = candidate;
        if (isMedia(candidate, source)) {
            operations_.handOff(candidate);
            return;
        }
        found = redirectCandidate(text, source, candidate);
    }
}

bool VideoDetector::requestCandidate(std::string_view text, Source source, QString& candidate) const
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
    std::string url = "http://";
    url += withoutCrLfPairs(hostLine);
    url += target;
    candidate = QString::fromLatin1(url.data(), qsizetype(url.size()));
    return true;
}

bool VideoDetector::redirectCandidate(std::string_view text, Source source, QString& candidate) const
{
    const size_t location = text.find("Location: ");
    if (location == npos)
        return false;
    const size_t end = locationEnd(text, location, source == Source::CaptureDriver);
    std::string_view value;
    if (end == npos || !slice(text, location + 10, end, value))
        return false;
    candidate = QString::fromLatin1(value.data(), qsizetype(value.size()));
    return true;
}

bool VideoDetector::isMedia(const QString& candidate, Source source) const
{
    const QString url = candidate.toLower();
    const bool captureDriver = source == Source::CaptureDriver;
    for (const MediaMarker& marker : mediaMarkers) {
        if ((marker.captureDriver || !captureDriver) && url.contains(QLatin1String(marker.text)))
            return true;
    }
    return (url.contains(QLatin1String("get_video?")) && url.contains(QLatin1String("youtube")))
        || url.contains(QLatin1String("getflv"));
}
