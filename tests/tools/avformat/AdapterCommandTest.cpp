/*
 * Tests the adapter's pure argument handling without starting any process. `translateOptions`
 * turns the old-style option words the converter sends into words current ffmpeg accepts, and
 * `parseAdapterCommand` splits a command line of one fixed shape into source, options and
 * destination. `ffmpegArguments` then rebuilds the full ffmpeg call from the parsed command. One
 * table-driven test checks the translation, and the remaining tests check that positions, not
 * spellings, decide what is a file name.
 */
#include "AdapterCommand.h"
#include "OptionTranslation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// One row of the translation table: `what` labels the row in failure output, `in` is the word list
// as received and `out` is the exact list `translateOptions` must return, order included.
struct TranslationCase {
    const char* what;
    Words in;
    Words out;
};

// Presets as the converter splits them, single options, and words that must
// pass untouched because they are values or current options.
const TranslationCase kTranslations[] = {
    {"DivX preset: only -b changes",
     {"-y", "-b", "512k", "-r", "29.97", "-vcodec", "mpeg4", "-vtag", "divx", "-acodec", "libmp3lame", "-ab", "128k",
      "-ar", "44100", "-ac", "2"},
     {"-y", "-b:v", "512k", "-r", "29.97", "-vcodec", "mpeg4", "-vtag", "divx", "-acodec", "libmp3lame", "-ab", "128k",
      "-ar", "44100", "-ac", "2"}},
    {"3GP preset: AMR-NB becomes AAC",
     {"-y", "-b", "256k", "-r", "15", "-s", "176x144", "-vcodec", "h263", "-acodec", "libamr_nb", "-ab", "12200", "-ar",
      "8000", "-ac", "1"},
     {"-y", "-b:v", "256k", "-r", "15", "-s", "176x144", "-vcodec", "h263", "-acodec", "aac", "-ab", "12200", "-ar",
      "8000", "-ac", "1"}},
    {"AAC preset: ADTS container and the built-in encoder",
     {"-y", "-f", "aac", "-acodec", "libfaac", "-ab", "128k", "-ar", "48000", "-ac", "2"},
     {"-y", "-f", "adts", "-acodec", "aac", "-ab", "128k", "-ar", "48000", "-ac", "2"}},
    {"PSP AVC preset: libx264 gets a buffer as large as its maximum rate",
     {"-y", "-b", "512k", "-r", "29.97", "-s", "368x208", "-vcodec", "libx264", "-maxrate", "1500k", "-acodec", "libfaac",
      "-ab", "96k", "-ar", "48000", "-ac", "2"},
     {"-y", "-b:v", "512k", "-r", "29.97", "-s", "368x208", "-vcodec", "libx264", "-maxrate", "1500k", "-bufsize",
      "1500k", "-acodec", "aac", "-ab", "96k", "-ar", "48000", "-ac", "2"}},
    {"Zune AVC preset: quantiser scale, buffer size and AAC",
     {"-y", "-b", "512k", "-r", "25", "-s", "320x240", "-vcodec", "libx264", "-g", "250", "-qscale", "25", "-maxrate",
      "1500k", "-acodec", "libfaac", "-ab", "128k", "-ar", "44100", "-ac", "2"},
     {"-y", "-b:v", "512k", "-r", "25", "-s", "320x240", "-vcodec", "libx264", "-g", "250", "-q:v", "25", "-maxrate",
      "1500k", "-bufsize", "1500k", "-acodec", "aac", "-ab", "128k", "-ar", "44100", "-ac", "2"}},
    {"same quality and de-interlacing", {"-y", "-deinterlace", "-sameq"}, {"-y", "-vf", "yadif", "-q:v", "1"}},
    {"a buffer size already given is kept",
     {"-vcodec", "libx264", "-bufsize", "800k", "-maxrate", "1500k"},
     {"-vcodec", "libx264", "-bufsize", "800k", "-maxrate", "1500k"}},
    {"other encoders keep their maximum rate alone",
     {"-vcodec", "mpeg4", "-maxrate", "1500k"},
     {"-vcodec", "mpeg4", "-maxrate", "1500k"}},
    {"libx264 without a maximum rate needs no buffer", {"-vcodec", "libx264"}, {"-vcodec", "libx264"}},
    {"current options and formats pass",
     {"-f", "mp3", "-acodec", "ac3", "-bt", "100k", "-target", "pal-dvd", "-atag", "0x0055", "-aspect", "16:9"},
     {"-f", "mp3", "-acodec", "ac3", "-bt", "100k", "-target", "pal-dvd", "-atag", "0x0055", "-aspect", "16:9"}},
    {"old names are translated only as the value of their own option",
     {"-vcodec", "libfaac", "-vtag", "aac", "-acodec", "aac"},
     {"-vcodec", "libfaac", "-vtag", "aac", "-acodec", "aac"}},
    {"a value that looks like an option stays a value",
     {"-vtag", "-b", "-ab", "-sameq", "-r", "-deinterlace"},
     {"-vtag", "-b", "-ab", "-sameq", "-r", "-deinterlace"}},
    {"empty words from doubled spaces are dropped", {"-y", "", "-ac", "2", ""}, {"-y", "-ac", "2"}},
    // An empty word is never an option's value: the next word present is.
    {"an empty word after an option is no value", {"-g", ""}, {"-g"}},
    {"the value comes after the empty word", {"-b", "", "400k", "-ac", "", "", "2"}, {"-b:v", "400k", "-ac", "2"}},
    {"a maximum rate given after an empty word sizes the buffer",
     {"-vcodec", "", "libx264", "-maxrate", "", "1500k"},
     {"-vcodec", "libx264", "-maxrate", "1500k", "-bufsize", "1500k"}},
    {"nothing gives nothing", {}, {}},
};

TEST(OptionTranslation, TranslatesWhatFfmpegLacksAndKeepsTheRest)
{
    // Every row shares this one test, so `SCOPED_TRACE` tags each failure with its row's
    // description. `EXPECT` rather than `ASSERT` lets later rows still run after one fails.
    for (const TranslationCase& translation : kTranslations) {
        SCOPED_TRACE(translation.what);
        EXPECT_EQ(translateOptions(translation.in), translation.out);
    }
}

TEST(AdapterCommand, SourceAndDestinationAreFixedPositionsPassedAsFiles)
{
    // The word after "-i" is the source even though "-f" looks like an option, and the last word
    // is the destination even though "x -y" holds a space and an option. The words between them
    // are the options.
    const std::optional<AdapterCommand> command =
        parseAdapterCommand({"-i", "-f", "-sameq", "-b", "512k", "x -y"});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->source, "-f");
    // Parsing keeps the options exactly as given; translation appears only in the rebuilt argument
    // list below.
    EXPECT_EQ(command->options, (Words{"-sameq", "-b", "512k"}));
    EXPECT_EQ(command->destination, "x -y");

    // Four fixed words lead, then "-i" and the source. The translated options follow ("-sameq"
    // becomes "-q:v 1", "-b" becomes "-b:v"), and the destination comes last. Both paths carry a
    // "file:" prefix, so ffmpeg reads them only as local files.
    EXPECT_EQ(ffmpegArguments(*command),
              (Words{"-nostdin", "-hide_banner", "-loglevel", "level+info", "-i", "file:-f", "-q:v", "1", "-b:v",
                     "512k", "file:x -y"}));
}

TEST(AdapterCommand, NamesThatLookLikeRulesOrProtocolsAreNeverTranslated)
{
    const std::optional<AdapterCommand> command = parseAdapterCommand({"-i", "-deinterlace", "http://host/a.flv"});
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->options.empty());
    EXPECT_EQ(ffmpegArguments(*command), (Words{"-nostdin", "-hide_banner", "-loglevel", "level+info", "-i",
                                                "file:-deinterlace", "file:http://host/a.flv"}));
}

TEST(AdapterCommand, RefusesOtherShapes)
{
    // All refused: nothing at all, "-i" alone, no destination after the source, no leading "-i",
    // and options placed before "-i". The accepted shape is "-i", source, any options,
    // destination.
    const Words refused[] = {{}, {"-i"}, {"-i", "a.flv"}, {"a.flv", "-y", "b.avi"}, {"-y", "-i", "a.flv", "b.avi"}};
    // `PrintToString` shows which word list was wrongly accepted.
    for (const Words& arguments : refused)
        EXPECT_FALSE(parseAdapterCommand(arguments)) << testing::PrintToString(arguments);
}

} // namespace
