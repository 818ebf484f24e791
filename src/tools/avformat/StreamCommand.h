#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line with which the program has a stream (an HLS or DASH
// manifest on a web server) read by the transcoder:
//
//   --stream [--referer TEXT] [--user-agent TEXT] URL DESTINATION
//       fetches every segment and remuxes them, unchanged, into an MP4 file;
//   --probe [--referer TEXT] [--user-agent TEXT] URL
//       only reads the manifest and the first segments, to learn the length.
//
// The first word tells these apart from a conversion (which starts with
// "-i"). Only http:// and https:// addresses are read, and only over the
// network protocols such a stream needs: a manifest can name no local file,
// pipe or other protocol. The header values and the address come from a web
// page, so a value that could end a header line is refused.
struct StreamCommand {
    enum class Mode { Fetch, Probe };

    Mode mode = Mode::Fetch;
    std::string url;
    std::string referer;
    std::string userAgent;
    // Fetch only.
    std::string destination;
};

// Whether the arguments (without the program name) ask for a stream at all.
bool isStreamCommand(const std::vector<std::string>& arguments);

// Splits a stream command line; nothing, with the reason in `error`, when it
// is malformed or its address or a header value is refused.
std::optional<StreamCommand> parseStreamCommand(const std::vector<std::string>& arguments, std::string& error);

// The arguments of ffmpeg (Fetch) or ffprobe (Probe), without the program
// name. The destination is given as a "file:" URL, as in a conversion.
std::vector<std::string> streamArguments(const StreamCommand& command);
