// avformat.dll: the transcoder the converter runs. It takes the converter's
// FFmpeg-style command line (-i SOURCE OPTIONS... DESTINATION), runs Debian's
// ffmpeg with current equivalents of the options, and writes the input's
// duration, the progress in seconds and ffmpeg's error lines. Its exit status
// is ffmpeg's.

#include "AdapterCommand.h"
#include "OutputRewriter.h"
#include "ProgramSearch.h"
#include "TranscoderProcess.h"

#include "version/VersionOption.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr const char* kName = "avformat.dll";
constexpr int kUsageStatus = 2;
constexpr int kCannotStartStatus = 126;
constexpr int kNotFoundStatus = 127;

// One write per line, so that a reader of the joined output sees each line
// as soon as it is known and in order. A reader that went away is ignored:
// the conversion still runs to its end.
void writeLine(int descriptor, const std::string& line)
{
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = write(descriptor, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

void fail(const std::string& message)
{
    writeLine(STDERR_FILENO, std::string(kName) + ": " + message + "\n");
}

std::string searchPath()
{
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/bin:/bin";
}

} // namespace

int main(int argc, char* argv[])
{
    if (VersionOption::IsOnlyArgument(argc, argv))
        return VersionOption::Print(kName);
    std::signal(SIGPIPE, SIG_IGN);
    const std::optional<AdapterCommand> command = parseAdapterCommand({argv + 1, argv + argc});
    if (!command) {
        fail("usage: avformat.dll -i SOURCE [OPTION...] DESTINATION");
        return kUsageStatus;
    }
    const std::optional<std::string> ffmpeg = findProgram("ffmpeg", searchPath());
    if (!ffmpeg) {
        fail("ffmpeg was not found on PATH (Debian package \"ffmpeg\")");
        return kNotFoundStatus;
    }

    TranscoderProcess process;
    std::string error;
    if (!process.start(*ffmpeg, ffmpegArguments(*command), error)) {
        fail("cannot run " + *ffmpeg + ": " + error);
        return kCannotStartStatus;
    }
    OutputRewriter rewriter([](OutputChannel channel, const std::string& line) {
        writeLine(channel == OutputChannel::Standard ? STDOUT_FILENO : STDERR_FILENO, line);
    });
    const int status = process.run([&rewriter](std::string_view bytes) { rewriter.feed(bytes); });
    rewriter.finish();
    return status;
}
