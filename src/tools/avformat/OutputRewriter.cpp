/*
 * Turns ffmpeg's level-tagged log output, fed in chunks of any size, into the converter's shorter
 * text. feed cuts the bytes into lines and keeps an unfinished line until later bytes or finish
 * complete it. handleLine splits each line's tags, and the level of the last tagged line stays in
 * m_level for the untagged lines after it. Error-level lines go to the error channel with their
 * context prefix. Info lines yield at most one Duration line overall and a time= line in seconds
 * for each progress line.
 */
#include "OutputRewriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace {

constexpr std::array<std::string_view, 9> kLevels = {"quiet", "panic",   "fatal", "error", "warning",
                                                     "info",  "verbose", "debug", "trace"};

bool isErrorLevel(std::string_view level)
{
    return level == "panic" || level == "fatal" || level == "error";
}

// A log line is "[context @ 0x...] " prefixes (none or more), "[level] ",
// then the message. A line without a level tag continues the previous
// message (one that was written in pieces).
struct TaggedLine {
    std::string_view level;
    std::string_view context;
    std::string_view message;
};

TaggedLine splitTags(std::string_view line)
{
    std::size_t position = 0;
    // Bracketed prefixes that are not level names are skipped, and the first one that is ends the
    // search: "[mp4 @ 0x1] [error] bad" gives context "[mp4 @ 0x1] " and message "bad".
    while (position < line.size() && line[position] == '[') {
        const std::size_t close = line.find("] ", position);
        if (close == std::string_view::npos)
            break;
        const std::string_view tag = line.substr(position + 1, close - position - 1);
        if (std::find(kLevels.begin(), kLevels.end(), tag) != kLevels.end())
            return {tag, line.substr(0, position), line.substr(close + 2)};
        position = close + 2;
    }
    // A prefix without a closing "] ", or a line with no level tag, leaves the whole line as the
    // message with no level.
    return {{}, {}, line};
}

bool readDigits(std::string_view& text, std::size_t minimum, std::size_t maximum, long long& value)
{
    std::size_t count = 0;
    value = 0;
    // At most maximum digits are taken, and they are consumed even when fewer than minimum were
    // found.
    while (count < text.size() && count < maximum && std::isdigit(static_cast<unsigned char>(text[count])))
        value = value * 10 + (text[count++] - '0');
    text.remove_prefix(count);
    return count >= minimum;
}

bool readChar(std::string_view& text, char wanted)
{
    if (text.empty() || text.front() != wanted)
        return false;
    text.remove_prefix(1);
    return true;
}

// ffmpeg's clock text H...H:MM:SS.cc in hundredths of a second; nothing for
// "N/A", a negative time or anything else.
std::optional<long long> parseClock(std::string_view text)
{
    long long hours = 0, minutes = 0, seconds = 0, fraction = 0;
    // At most nine hour digits are read, which keeps the hundredths well inside long long.
    if (!readDigits(text, 1, 9, hours) || !readChar(text, ':') || !readDigits(text, 2, 2, minutes)
        || !readChar(text, ':') || !readDigits(text, 2, 2, seconds))
        return std::nullopt;
    if (readChar(text, '.')) {
        // A copy is read so that the number of fraction digits shows in the length difference, and
        // one digit means tenths: "00:01:02.5" gives 6200 + 50 = 6250.
        std::string_view fractionDigits = text;
        if (!readDigits(fractionDigits, 1, 2, fraction))
            return std::nullopt;
        if (text.size() - fractionDigits.size() == 1)
            fraction *= 10;
    }
    return ((hours * 60 + minutes) * 60 + seconds) * 100 + fraction;
}

std::string secondsText(long long hundredths)
{
    const long long fraction = hundredths % 100;
    // The fraction is padded to two digits: 6250 gives "62.50" and 6205 gives "62.05".
    return std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view wordAfter(std::string_view message, std::string_view key)
{
    const std::size_t start = message.find(key);
    if (start == std::string_view::npos)
        return {};
    const std::string_view rest = message.substr(start + key.size());
    // The word ends at a comma, space or tab, or at the end of the message.
    return rest.substr(0, rest.find_first_of(", \t"));
}

} // namespace

OutputRewriter::OutputRewriter(Sink sink)
    : m_sink(std::move(sink))
{
}

void OutputRewriter::feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        // Either \r or \n ends a line, so lines ended by \r alone are handled too; the empty line
        // between a \r\n pair is dropped by handleLine.
        const std::size_t end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            m_partial.append(bytes);
            return;
        }
        m_partial.append(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
        // Moving out leaves m_partial valid but unspecified, so it is cleared before the next
        // piece is appended.
        const std::string line = std::move(m_partial);
        m_partial.clear();
        handleLine(line);
    }
}

void OutputRewriter::finish()
{
    // The text after the last line break is handled as a final line, and an empty remainder is
    // ignored.
    const std::string line = std::move(m_partial);
    m_partial.clear();
    handleLine(line);
}

void OutputRewriter::handleLine(std::string_view line)
{
    if (line.empty())
        return;
    const TaggedLine tagged = splitTags(line);
    // Untagged lines keep the level of the last tagged one.
    if (!tagged.level.empty())
        m_level = tagged.level;
    // The observer, when set, sees every nonempty line with its level before any filtering.
    if (m_observer)
        m_observer(m_level, tagged.message);
    if (isErrorLevel(m_level))
        m_sink(OutputChannel::Error, std::string(tagged.context) + std::string(tagged.message) + "\n");
    else if (m_level == "info")
        handleInfo(tagged.message);
}

void OutputRewriter::handleInfo(std::string_view message)
{
    if (startsWith(message, "  Duration: ")) {
        const std::string_view duration = wordAfter(message, "Duration: ");
        // The flag is set only by a duration that parses, so an "N/A" duration lets a later valid
        // one through.
        if (!m_durationWritten && parseClock(duration)) {
            m_durationWritten = true;
            m_sink(OutputChannel::Standard, "Duration: " + std::string(duration) + "\n");
        }
    } else if (startsWith(message, "frame=") || startsWith(message, "size=")) {
        // The key's leading space means it matches only where time= starts a word; a time that
        // does not parse, such as N/A, writes nothing.
        if (const std::optional<long long> position = parseClock(wordAfter(message, " time=")))
            m_sink(OutputChannel::Standard, "time=" + secondsText(*position) + "\n");
    }
}
