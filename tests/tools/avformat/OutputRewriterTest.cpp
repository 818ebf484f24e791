/*
 * Unit tests of `OutputRewriter`, which reads ffmpeg's level-tagged log text in chunks of any
 * size. It splits the text into lines at "\n" or "\r" and passes each kept line, ending in "\n",
 * to a callback along with a channel. Of the info lines, only the first known duration and
 * positions converted to seconds go to the standard channel. Warnings and all other info lines are
 * dropped. Fatal, error and panic lines go to the error channel with their level tag removed.
 * `feed` may be called any number of times, and `finish` flushes a last line that has no ending.
 */
#include "OutputRewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// What ffmpeg 5.1 writes with "-loglevel level+info" for a short conversion:
// the input's dump, a warning, progress reports ending in "\r" and the last
// one in "\n", then the summary.
const std::string kTranscript =
    "[info] Input #0, flv, from 'file:in.flv':\n"
    "[info]   Metadata:\n"
    "[info]     encoder         : Lavf59.27.100\n"
    "[info]   Duration: 00:01:05.03, start: 0.000000, bitrate: 431 kb/s\n"
    "[info]   Stream #0:0: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s\n"
    "[info] Stream mapping:\n"
    "[info] Output #0, avi, to 'file:out.avi':\n"
    "[info]     Side data:\n"
    "[info]       cpb: bitrate max/min/avg: 0/0/512000 buffer size: 0 vbv_delay: N/A\n"
    "[libx264 @ 0x55ec1eaa6100] [warning] -qscale is ignored, -crf is recommended.\n"
    "[info] frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A    \r"
    "[info] frame=    1 fps=0.0 q=4.6 size=      10kB time=-00:00:00.04 bitrate= 992.0kbits/s speed=62.3x    \r"
    "[info] frame=    2 fps=0.0 q=4.6 size=      10kB time=00:00:00.08 bitrate= 992.0kbits/s speed=62.3x    \r"
    "[info] frame=  925 fps=231 q=2.0 size=    2048kB time=00:00:41.20 bitrate= 402.2kbits/s speed=10.3x    \r"
    "[info] frame= 1625 fps=232 q=2.0 Lsize=    3210kB time=00:01:05.04 bitrate= 402.2kbits/s speed=10.4x    \n"
    "[info] video:190kB audio:40kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 7.591224%\n"
    "[aac @ 0x56006b602f00] [info] Qavg: 1210.948\n";

const std::vector<std::string> kRewritten = {"Duration: 00:01:05.03\n", "time=0.08\n", "time=41.20\n",
                                             "time=65.04\n"};

// Lines the callback received, kept apart by channel.
struct Captured {
    std::vector<std::string> standard;
    std::vector<std::string> errors;
};

class Rewriting : public testing::Test {
protected:
    // `rewriter` is built before `captured`; this is fine because the callback touches `captured`
    // only when it is called, after both exist.
    OutputRewriter rewriter{[this](OutputChannel channel, const std::string& line) {
        (channel == OutputChannel::Standard ? captured.standard : captured.errors).push_back(line);
    }};
    Captured captured;

    // Gives the whole text at once, then flushes any unended last line.
    void rewrite(std::string_view text)
    {
        rewriter.feed(text);
        rewriter.finish();
    }
};

TEST_F(Rewriting, KeepsDurationAndPositionsInSecondsOnly)
{
    rewrite(kTranscript);
    EXPECT_EQ(captured.standard, kRewritten);
    EXPECT_TRUE(captured.errors.empty());
}

TEST_F(Rewriting, LinesCutAnywhereGiveTheSameOutput)
{
    // Each chunk size gets a fresh rewriter, so state such as an already written duration does not
    // carry over. Sizes 1, 2 and 7 cut tags, clocks and line endings in many places.
    for (std::size_t size : {1, 2, 7, 128}) {
        SCOPED_TRACE(size);
        Captured pieces;
        OutputRewriter cut([&pieces](OutputChannel channel, const std::string& line) {
            (channel == OutputChannel::Standard ? pieces.standard : pieces.errors).push_back(line);
        });
        // `substr` clamps the final chunk to whatever remains.
        for (std::size_t start = 0; start < kTranscript.size(); start += size)
            cut.feed(std::string_view(kTranscript).substr(start, size));
        cut.finish();
        EXPECT_EQ(pieces.standard, kRewritten);
    }
}

TEST_F(Rewriting, EachLineIsHandedOnAsSoonAsItsEndArrives)
{
    // The duration line is passed on when its "\n" arrives, without `finish`. The progress line is
    // held while still open.
    rewriter.feed("[info]   Duration: 00:00:05.00, start: 0.000000\n[info] size=  4kB time=00:00:01.5");
    EXPECT_EQ(captured.standard, (std::vector<std::string>{"Duration: 00:00:05.00\n"}));
    // The "\r" closes the held line, and "00:00:01.5" plus "0" gives 1.50.
    rewriter.feed("0 bitrate=N/A\r");
    EXPECT_EQ(captured.standard.back(), "time=1.50\n");
}

TEST_F(Rewriting, DurationIsWrittenOnceAndOnlyWhenKnown)
{
    // N/A is not a known duration, so it is skipped. The first real one is kept in its clock form,
    // and later ones are ignored.
    rewrite("[info]   Duration: N/A, start: 0.000000, bitrate: N/A\n"
            "[info]   Duration: 01:02:03.45, start: 0.000000, bitrate: 431 kb/s\n"
            "[info]   Duration: 00:00:09.00, start: 0.000000, bitrate: 431 kb/s\n");
    EXPECT_EQ(captured.standard, (std::vector<std::string>{"Duration: 01:02:03.45\n"}));
}

TEST_F(Rewriting, PositionsBecomeSecondsWithTwoDecimals)
{
    // Examples: 01:02:03.45 is 3600 + 120 + 3.45 = 3723.45, and 123 hours is 442800.10. A single
    // decimal is padded to two, and a missing fraction gives .00.
    const std::pair<const char*, const char*> positions[] = {
        {"00:00:00.00", "time=0.00\n"},   {"00:00:09.05", "time=9.05\n"},       {"01:02:03.45", "time=3723.45\n"},
        {"123:00:00.10", "time=442800.10\n"}, {"00:00:07.5", "time=7.50\n"}, {"00:00:07", "time=7.00\n"},
    };
    for (const auto& [clock, expected] : positions) {
        SCOPED_TRACE(clock);
        // The same rewriter is reused after each `finish`, so only the captured lines are cleared
        // between rows.
        captured.standard.clear();
        rewrite(std::string("[info] size=      4kB time=") + clock + " bitrate=1.0kbits/s speed=2x    \r");
        EXPECT_EQ(captured.standard, (std::vector<std::string>{expected}));
    }
}

TEST_F(Rewriting, UnknownNegativeOrMalformedPositionsAreSkipped)
{
    // A position of N/A, a negative one, the cut-off "00:0" and an empty one each leave no line.
    rewrite("[info] size=N/A time=N/A bitrate=N/A speed=N/A    \r"
            "[info] frame=  1 size=1kB time=-00:00:00.02 bitrate=N/A    \r"
            "[info] frame=  2 size=1kB time=00:0 bitrate=N/A    \r"
            "[info] frame=  3 size=1kB time= bitrate=N/A    \n");
    EXPECT_TRUE(captured.standard.empty());
}

TEST_F(Rewriting, ErrorLinesPassWithoutTheirLevelTag)
{
    // The warning line is dropped. A component prefix such as "[NULL @ ...]" is kept while its
    // level tag goes. The last line has no ending; `finish` passes it on and adds "\n".
    rewrite("[info]   Duration: 00:00:05.03, start: 0.000000, bitrate: 431 kb/s\n"
            "[fatal] Unknown encoder 'nosuch'\n"
            "[NULL @ 0x564d03262840] [error] Unable to find a suitable output format for 'file:out'\n"
            "[mp4 @ 0x1] [warning] Estimating duration from bitrate\n"
            "[panic] Assertion failed\n"
            "[error] Error while opening encoder - maybe incorrect parameters such as bit_rate\n"
            "for output stream #0:0");
    EXPECT_EQ(captured.standard, (std::vector<std::string>{"Duration: 00:00:05.03\n"}));
    EXPECT_EQ(captured.errors,
              (std::vector<std::string>{
                  "Unknown encoder 'nosuch'\n",
                  "[NULL @ 0x564d03262840] Unable to find a suitable output format for 'file:out'\n",
                  "Assertion failed\n",
                  "Error while opening encoder - maybe incorrect parameters such as bit_rate\n",
                  "for output stream #0:0\n",
              }));
}

TEST_F(Rewriting, ErrorsThatMentionTheWatchedWordsStayErrors)
{
    // The level tag decides first, so error lines that contain "time=" or "Duration:" are never
    // read as progress.
    rewrite("[error] frame= size= time=00:00:01.00 is not a duration\n"
            "[error]   Duration: 00:00:01.00\n");
    EXPECT_TRUE(captured.standard.empty());
    // `2u` matches the unsigned type of `size()`.
    EXPECT_EQ(captured.errors.size(), 2u);
}

} // namespace
