/*
 * Table-driven checks of the TranscoderOutput helpers: reading a leading decimal number, reading
 * whole seconds from a "Duration: " line, turning a byte chunk into text, and rounding to whole
 * seconds.
 */
#include "convert/TranscoderOutput.h"

#include <gtest/gtest.h>

namespace {

using namespace TranscoderOutput;

TEST(TranscoderOutput, LeadingNumber)
{
    // Only a number at the very start counts. A leading space, a lone sign or dot, or a clock time
    // gives 0, and "1.2.3" stops at its second dot.
    const std::pair<const char*, double> cases[] = {
        {"12.34", 12.34}, {"12.34 bi", 12.34}, {"12.", 12},   {".5", 0.5},    {"-3.5x", -3.5},
        {"+2", 2},        {"1.2.3", 1.2},      {"00:00:12", 0}, {"N/A", 0},   {"", 0},
        {"-", 0},         {".", 0},            {" 5", 0},     {"0042", 42},
    };
    for (const auto& [text, number] : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(text)), number) << text;
}

TEST(TranscoderOutput, DurationFromEightCharacters)
{
    // The parts are summed and rounded once: 01:02:03.45 is 3600+120+3.45, which gives 3723, and
    // 1.5 hours gives 5400. The marker is case-sensitive and needs its space.
    const std::pair<const char*, int32_t> cases[] = {
        {"  Duration: 01:02:03.45, start: 0", 3723},
        {"Duration: 00:03:25", 205},
        {"Duration: 0:0:59.6", 60},
        {"Duration: 1.5:0:0.", 5400},
        {"Duration: 00:00", 0},
        {"Duration: N/A, start: 0", 0},
        {"Duration: 999999::", 2147483647},
        {"Duration:00:00:10", 0},
        {"duration: 00:00:10", 0},
        {"no duration here", 0},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(Duration(QString::fromLatin1(text)), seconds) << text;
}

TEST(TranscoderOutput, ChunkTextDropsNulsAndKeepsHighBytes)
{
    // The NUL byte is dropped and 0xE9 becomes the character U+00E9.
    EXPECT_EQ(ChunkText(QByteArrayView("a\0b\xe9", 4)), QStringLiteral("ab") + QChar(0xE9));
}

TEST(TranscoderOutput, WholeSecondsRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(WholeSeconds(12.5), 13);
    EXPECT_EQ(WholeSeconds(12.49), 12);
    EXPECT_EQ(WholeSeconds(-0.5), -1);
    // 1e12 is beyond the int range and is clamped to the int maximum.
    EXPECT_EQ(WholeSeconds(1e12), 2147483647);
}

} // namespace
