/*
 * Turns the adapter's argument list into an AdapterCommand and then into the arguments ffmpeg is
 * run with.
 */
#include "AdapterCommand.h"

#include "OptionTranslation.h"

std::optional<AdapterCommand> parseAdapterCommand(const std::vector<std::string>& arguments)
{
    // With exactly three words the options are empty: {"-i", "a.mp3", "-ab", "128k", "b.aac"}
    // gives source a.mp3, options {-ab, 128k} and destination b.aac.
    if (arguments.size() < 3 || arguments[0] != "-i")
        return std::nullopt;
    return AdapterCommand{arguments[1], {arguments.begin() + 2, arguments.end() - 1}, arguments.back()};
}

std::vector<std::string> ffmpegArguments(const AdapterCommand& command)
{
    std::vector<std::string> arguments = {"-nostdin", "-hide_banner", "-loglevel", "level+info",
                                          "-i",       "file:" + command.source};
    for (std::string& option : translateOptions(command.options))
        arguments.push_back(std::move(option));
    arguments.push_back("file:" + command.destination);
    return arguments;
}
