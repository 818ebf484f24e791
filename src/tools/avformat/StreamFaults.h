#pragma once

#include <string>
#include <string_view>

// What makes a stream's copy worthless although ffmpeg may still end with
// success: ffmpeg skips a segment it cannot open (a refused protocol such as
// a file: segment, a missing key, a server error) and goes on, and it copies
// encrypted media (DRM) as it is, which no player can show. It reads
// ffmpeg's log messages one by one and keeps the first fault, in words.
class StreamFaults {
public:
    // One log message without its level and context tags.
    void observe(std::string_view level, std::string_view message);

    bool found() const { return !m_fault.empty(); }
    const std::string& fault() const { return m_fault; }

private:
    void note(std::string fault);

    std::string m_fault;
    // The last error message, which often names what a skipped segment met.
    std::string m_lastError;
};
