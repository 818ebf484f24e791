// The transcoder adapter's two readers of outside text. The first byte picks
// one: the program's command line, a conversion's or a stream's (the rest cut
// into words at spaces), or ffmpeg's log (the rest fed in pieces whose
// lengths the second byte chooses, then all at once: the lines written must
// not depend on where the pieces were cut).

#include "Promise.h"

#include "AdapterCommand.h"
#include "OptionTranslation.h"
#include "OutputRewriter.h"
#include "StreamCommand.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Splits at every single space and keeps empty words: "a  b" gives "a", "", "b", and "" gives one
// empty word, so the result is never empty.
std::vector<std::string> wordsOf(std::string_view text)
{
    std::vector<std::string> words;
    for (;;) {
        const size_t space = text.find(' ');
        words.emplace_back(text.substr(0, space));
        if (space == std::string_view::npos)
            return words;
        text.remove_prefix(space + 1);
    }
}

// A stream's address and header values come from a web page.
void checkStreamCommand(const std::vector<std::string>& words)
{
    std::string error;
    // A refused command leaves error filled and returns nothing usable; the promise below requires
    // that every refusal sets a reason.
    const auto command = parseStreamCommand(words, error);
    if (!command) {
        Promise(!error.empty(), "a refused stream command has a reason");
        return;
    }
    Promise(command->url.starts_with("http://") || command->url.starts_with("https://"),
            "a stream is read over http or https only");
    // Checks the URL, referer and user agent alike, since a CR or LF in any of them could start a
    // new header line.
    for (const std::string* value : {&command->url, &command->referer, &command->userAgent})
        Promise(value->find_first_of("\r\n") == std::string::npos, "no value can end a header line");
    const std::vector<std::string> arguments = streamArguments(*command);
    // Finds the first "-i", and the word after it must be the address itself.
    const auto input = std::find(arguments.begin(), arguments.end(), "-i");
    Promise(input != arguments.end() && input + 1 != arguments.end() && input[1] == command->url,
            "the address is the input, the word after -i");
}

void checkCommand(std::string_view text)
{
    const std::vector<std::string> words = wordsOf(text);
    // The stream check is an extra check; every text still goes on through option translation and
    // the adapter parse below.
    if (isStreamCommand(words))
        checkStreamCommand(words);
    // Runs even on the empty words that wordsOf yields for doubled or trailing spaces, which the
    // translation must drop.
    const std::vector<std::string> translated = translateOptions(words);
    Promise(std::none_of(translated.begin(), translated.end(), [](const std::string& word) { return word.empty(); }),
            "translated options hold no empty word");
    const auto command = parseAdapterCommand(words);
    if (!command)
        return;
    const std::vector<std::string> arguments = ffmpegArguments(*command);
    // The size is checked before index 5 and back() are read; the source must sit at index 5 and
    // the destination last, each prefixed "file:".
    Promise(arguments.size() >= 7 && arguments[5] == "file:" + command->source
                && arguments.back() == "file:" + command->destination,
            "ffmpeg gets the source and destination as file: URLs");
}

using Lines = std::vector<std::pair<OutputChannel, std::string>>;

// Feeds the log in slices of piece bytes (the last may be shorter: 10 bytes with piece 4 go in as
// 4, 4, 2), then calls finish. The callback requires each line to end in a single newline and to
// hold no other CR or LF.
Lines rewrite(std::string_view log, size_t piece)
{
    Lines lines;
    OutputRewriter rewriter([&lines](OutputChannel channel, const std::string& line) {
        Promise(!line.empty() && line.back() == '\n' && line.find_first_of("\r\n") == line.size() - 1,
                "each line written is one whole line");
        lines.emplace_back(channel, line);
    });
    for (size_t at = 0; at < log.size(); at += piece)
        rewriter.feed(log.substr(at, piece));
    rewriter.finish();
    return lines;
}

void checkLog(std::string_view log, size_t piece)
{
    // The reference reading feeds the whole log as one slice; the max keeps the step at least 1
    // when the log is empty.
    const Lines whole = rewrite(log, std::max<size_t>(log.size(), 1));
    // Lines compare in order, channel and text both.
    Promise(rewrite(log, piece) == whole, "the lines do not depend on how the log was cut");
    // Every line sent to standard output must be a duration or a position.
    for (const auto& [channel, line] : whole) {
        if (channel == OutputChannel::Standard)
            Promise(line.starts_with("Duration: ") || line.starts_with("time="),
                    "standard output has only durations and positions");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both selector bytes are needed. The low bit of data[0] picks the command or log path, and
    // data[1] % 32 + 1 gives a piece of 1 to 32 bytes (37 gives 6); the command path ignores
    // data[1].
    if (size < 2)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if ((data[0] & 1) == 0)
        checkCommand(rest);
    else
        checkLog(rest, size_t(data[1] % 32) + 1);
    return 0;
}
