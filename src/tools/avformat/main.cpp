// avformat.dll: the transcoder the converter runs. It takes the converter's
// FFmpeg-style command line (-i SOURCE OPTIONS... DESTINATION), runs Debian's
// ffmpeg with current equivalents of the options, and writes the input's
// duration, the progress in seconds and ffmpeg's error lines. Its exit status
// is ffmpeg's. With --stream or --probe it reads an HLS or DASH stream from a
// web address instead (see StreamCommand.h); a copy that ffmpeg finished
// without some of the stream, or of encrypted media, ends with status 1.

#include "AdapterCommand.h"
#include "OutputRewriter.h"
#include "ProgramSearch.h"
#include "StreamCommand.h"
#include "StreamFaults.h"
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
constexpr int kStreamFaultStatus = 1;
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

// What the adapter runs: the program and its arguments, or the reason the
// command line is refused.
struct Plan {
    std::string program;
    std::vector<std::string> arguments;
    // A stream is being copied: pieces left out make the copy fail.
    bool watchFaults = false;
};

std::optional<Plan> planFor(const std::vector<std::string>& arguments)
{
    if (isStreamCommand(arguments)) {
        std::string error;
        const std::optional<StreamCommand> stream = parseStreamCommand(arguments, error);
        if (!stream) {
            fail(error);
            return std::nullopt;
        }
        const bool fetch = stream->mode == StreamCommand::Mode::Fetch;
        return Plan{fetch ? "ffmpeg" : "ffprobe", streamArguments(*stream), fetch};
    }
    const std::optional<AdapterCommand> command = parseAdapterCommand(arguments);
    if (!command) {
        fail("usage: avformat.dll -i SOURCE [OPTION...] DESTINATION");
        return std::nullopt;
    }
    return Plan{"ffmpeg", ffmpegArguments(*command), false};
}

} // namespace

int main(int argc, char* argv[])
{
    if (VersionOption::IsOnlyArgument(argc, argv))
        return VersionOption::Print(kName);
    std::signal(SIGPIPE, SIG_IGN);
    const std::optional<Plan> plan = planFor({argv + 1, argv + argc});
    if (!plan)
        return kUsageStatus;
    const std::optional<std::string> program = findProgram(plan->program, searchPath());
    if (!program) {
        fail(plan->program + " was not found on PATH (Debian package \"ffmpeg\")");
        return kNotFoundStatus;
    }

    TranscoderProcess process;
    std::string error;
    if (!process.start(*program, plan->arguments, error)) {
        fail("cannot run " + *program + ": " + error);
        return kCannotStartStatus;
    }
    OutputRewriter rewriter([](OutputChannel channel, const std::string& line) {
        writeLine(channel == OutputChannel::Standard ? STDOUT_FILENO : STDERR_FILENO, line);
    });
    StreamFaults faults;
    if (plan->watchFaults)
        rewriter.setObserver([&faults](std::string_view level, std::string_view message) {
            faults.observe(level, message);
        });
    const int status = process.run([&rewriter](std::string_view bytes) { rewriter.feed(bytes); });
    rewriter.finish();
    // The fault says best what went wrong, also when ffmpeg gave up on it.
    if (faults.found()) {
        fail(faults.fault());
        return status == 0 ? kStreamFaultStatus : status;
    }
    return status;
}
