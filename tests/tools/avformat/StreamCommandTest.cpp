#include "StreamCommand.h"
#include "StreamFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

std::string valueAfter(const Words& words, const std::string& option)
{
    const auto found = std::find(words.begin(), words.end(), option);
    return found == words.end() || found + 1 == words.end() ? std::string() : *(found + 1);
}

// Command lines a page could bring about: each is refused with its reason,
// whatever the word after it.
TEST(StreamCommandTest, HostileCommandLinesAreRefused)
{
    const struct {
        const char* what;
        Words arguments;
        const char* reason;
    } cases[] = {
        {"an option as the address", {"--stream", "-f", "out.mp4"}, "refused address"},
        {"a local file", {"--stream", "file:///etc/passwd", "out.mp4"}, "refused address"},
        {"another protocol", {"--probe", "ftp://host/a.m3u8"}, "refused address"},
        {"a protocol nested in the address", {"--probe", "concat:http://a|file:/etc/passwd"}, "refused address"},
        {"a bare scheme", {"--probe", "https://"}, "names no host"},
        {"a blank in the address", {"--probe", "http://host/a.m3u8 -y"}, "blank"},
        {"a line break in the address", {"--probe", "http://host/a\r\nX: y"}, "control character"},
        {"a line break in the referer", {"--probe", "--referer", "a\r\nCookie: b=1", "http://h/a.m3u8"}, "referer"},
        {"a line break in the agent", {"--probe", "--user-agent", "a\nb", "http://h/a.m3u8"}, "user agent"},
        {"an over-long agent", {"--probe", "--user-agent", std::string(9000, 'a'), "http://h/a.m3u8"}, "user agent"},
        {"no destination", {"--stream", "http://h/a.m3u8"}, "usage"},
        {"an empty destination", {"--stream", "http://h/a.m3u8", ""}, "no destination"},
        {"a word too many", {"--probe", "http://h/a.m3u8", "out.mp4"}, "usage"},
        {"an unknown option", {"--probe", "--cookie", "a=1", "http://h/a.m3u8"}, "usage"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        std::string error;
        EXPECT_FALSE(parseStreamCommand(test.arguments, error));
        EXPECT_NE(error.find(test.reason), std::string::npos) << error;
    }
}

// ffmpeg reads the address as the input, over the web protocols only, and
// writes the destination as a file; the header values reach it as values
// even when they look like options.
TEST(StreamCommandTest, FfmpegReadsOnlyTheWebAndWritesTheFile)
{
    std::string error;
    const auto command = parseStreamCommand(
        {"--stream", "--referer", "-i", "--user-agent", "Agent 1.0", "HTTP://host/a.m3u8", "-out.mp4"}, error);
    ASSERT_TRUE(command) << error;
    const Words words = streamArguments(*command);
    // ffmpeg knows no "HTTP:" protocol: the scheme reaches it in lower case.
    const auto input = std::find(words.begin(), words.end(), "http://host/a.m3u8");
    ASSERT_NE(input, words.end());
    EXPECT_EQ(*(input - 1), "-i");
    EXPECT_EQ(valueAfter(words, "-referer"), "-i");
    EXPECT_EQ(valueAfter(words, "-user_agent"), "Agent 1.0");
    EXPECT_EQ(words.back(), "file:-out.mp4");
    const std::string protocols = valueAfter(words, "-protocol_whitelist");
    EXPECT_EQ(protocols.find("file"), std::string::npos);
    EXPECT_EQ(protocols.find("pipe"), std::string::npos);
    EXPECT_NE(protocols.find("https"), std::string::npos);
    EXPECT_EQ(valueAfter(words, "-f"), "mp4");
    EXPECT_EQ(valueAfter(words, "-c"), "copy");
    // ffmpeg refuses the TLS options for a plain http address.
    EXPECT_EQ(std::count(words.begin(), words.end(), "-tls_verify"), 0);
}

// However its scheme is written: ffmpeg would not know "HTTPS" as a protocol.
TEST(StreamCommandTest, HttpsIsVerifiedAgainstTheSystemStore)
{
    for (const char* url : {"https://host/a.mpd", "HTTPS://host/a.mpd", "hTTpS://host/a.mpd"}) {
        SCOPED_TRACE(url);
        std::string error;
        const auto command = parseStreamCommand({"--probe", url}, error);
        ASSERT_TRUE(command) << error;
        const Words words = streamArguments(*command);
        EXPECT_EQ(valueAfter(words, "-tls_verify"), "1");
        EXPECT_EQ(valueAfter(words, "-ca_file"), "/etc/ssl/certs/ca-certificates.crt");
        EXPECT_EQ(words.back(), "https://host/a.mpd");
        EXPECT_EQ(std::count(words.begin(), words.end(), "-referer"), 0);
    }
}

TEST(StreamCommandTest, ConversionsAreNoStreamCommands)
{
    EXPECT_FALSE(isStreamCommand({"-i", "--stream", "out.avi"}));
    EXPECT_FALSE(isStreamCommand({}));
    EXPECT_TRUE(isStreamCommand({"--probe"}));
}

// ffmpeg's messages as it writes them: the pieces it leaves out and media it
// cannot decrypt are faults; ordinary messages, and a data track it cannot
// decode (timed metadata), are not.
TEST(StreamFaultsTest, MessagesThatMakeTheCopyWorthless)
{
    const struct {
        const char* level;
        const char* message;
        const char* fault;
    } cases[] = {
        {"error", "Protocol 'file' not on whitelist 'http,https,tls,tcp,crypto'!", "not on whitelist"},
        {"warning", "Failed to open segment 3 of playlist 0", "part of the stream"},
        {"warning", "Failed to open fragment of playlist 1", "part of the stream"},
        {"warning", "Unable to open key file skd://key", "part of the stream"},
        {"info", "Failed to seek for auxiliary info, will only parse senc atoms for encryption info", "(DRM)"},
        {"warning", "DRM protected stream detected, decoding will likely fail!", "(DRM)"},
        {"warning", "Could not find codec parameters for stream 0 (Video: h264 (avc1 / 0x31637661), none)",
         "cannot be decoded"},
        {"warning", "Could not find codec parameters for stream 2 (Unknown: none ([21][0][0][0] / 0x0015))", ""},
        {"info", "Opening 'http://host/seg1.ts' for reading", ""},
        {"warning", "HTTP error 404 Not Found", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.message);
        StreamFaults faults;
        faults.observe(test.level, test.message);
        EXPECT_EQ(faults.found(), *test.fault != '\0');
        EXPECT_NE(faults.fault().find(test.fault), std::string::npos) << faults.fault();
    }
}

// A skipped segment is told with the error that came before it.
TEST(StreamFaultsTest, SkippedSegmentNamesTheErrorBeforeIt)
{
    StreamFaults faults;
    faults.observe("error", "Server returned 403 Forbidden (access denied)");
    faults.observe("warning", "Failed to open segment 1 of playlist 0");
    faults.observe("warning", "Failed to open segment 2 of playlist 0");
    EXPECT_EQ(faults.fault(), "part of the stream could not be read: Server returned 403 Forbidden (access denied)");
}

} // namespace
