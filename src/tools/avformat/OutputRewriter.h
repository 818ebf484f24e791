#pragma once

#include <functional>
#include <string>
#include <string_view>

// Where a rewritten line goes: the two texts the converter reads go to
// standard output, ffmpeg's error lines to standard error.
enum class OutputChannel { Standard, Error };

// Turns ffmpeg's level-tagged log ("-loglevel level+info") into the adapter's
// output: "Duration: HH:MM:SS.cc" once, from the input's duration line; one
// "time=" + seconds line (e.g. time=41.20) per progress report, skipping
// positions that are unknown (N/A) or negative; error lines unchanged except
// for their level tag. Everything else is dropped. Each line is handed to the
// sink complete, ending in "\n", as soon as its end has been fed.
class OutputRewriter {
public:
    using Sink = std::function<void(OutputChannel, const std::string& line)>;
    // Sees every log message, whatever its level, without its tags.
    using Observer = std::function<void(std::string_view level, std::string_view message)>;

    explicit OutputRewriter(Sink sink);

    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // Bytes as they come from ffmpeg; a line may be cut anywhere. ffmpeg ends
    // its progress reports in "\r" and everything else in "\n".
    void feed(std::string_view bytes);
    // ffmpeg's output has ended: a last line without its end counts as whole.
    void finish();

private:
    void handleLine(std::string_view line);
    void handleInfo(std::string_view message);

    Sink m_sink;
    Observer m_observer;
    std::string m_partial;
    std::string m_level = "info";
    bool m_durationWritten = false;
};
