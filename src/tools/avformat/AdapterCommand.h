#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line the converter gives the adapter: "-i", the source, the
// options one word each, and the destination as the last word.
struct AdapterCommand {
    std::string source;
    std::vector<std::string> options;
    std::string destination;
};

// Splits the adapter's arguments (without the program name); nothing when
// they do not have that shape.
std::optional<AdapterCommand> parseAdapterCommand(const std::vector<std::string>& arguments);

// ffmpeg's arguments (without the program name). The source and destination
// are given as "file:" URLs so that no name can be read as an option or as
// another protocol; ffmpeg never reads standard input and tags each log line
// with its level so that the output rewriter can tell errors apart.
std::vector<std::string> ffmpegArguments(const AdapterCommand& command);
