#include "StreamFaults.h"

#include <array>

namespace {

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// ffmpeg's words when a piece of the stream is left out.
constexpr std::array<std::string_view, 6> kMissingPiece = {
    "Failed to open segment", "Failed to open fragment", "Failed to open an initialization section",
    "Unable to open key file", "not on whitelist",       "Error when loading first segment",
};

// ffmpeg's words for encrypted media it has no key for, and for a picture or
// sound track it cannot make sense of (what encrypted samples look like).
constexpr std::array<std::string_view, 2> kEncrypted = {"encryption info", "DRM protected stream"};

bool isUndecodableTrack(std::string_view message)
{
    return contains(message, "Could not find codec parameters")
           && (contains(message, "(Video: ") || contains(message, "(Audio: "));
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

void StreamFaults::observe(std::string_view level, std::string_view message)
{
    for (std::string_view marker : kEncrypted)
        if (contains(message, marker))
            note("the stream is encrypted with a key system ffmpeg cannot open (DRM)");
    if (isUndecodableTrack(message))
        note("the stream's media cannot be decoded: it is encrypted (DRM) or damaged");
    for (std::string_view marker : kMissingPiece)
        if (contains(message, marker))
            note("part of the stream could not be read: "
                 + (m_lastError.empty() || contains(message, "not on whitelist") ? trimmed(message) : m_lastError));
    if (level == "error" || level == "fatal" || level == "panic")
        m_lastError = trimmed(message);
}

void StreamFaults::note(std::string fault)
{
    if (m_fault.empty())
        m_fault = std::move(fault);
}
