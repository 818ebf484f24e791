/*
 * Tests StreamReport, which reads a transcoder's text output fed in arbitrary chunks and keeps the
 * source duration, the latest time reached, a percent and a problem message. The file also tests
 * StreamAdapter's static helpers, which build the duration label and the fetch and probe command
 * lines.
 */
#include "download/StreamAdapter.h"

#include <gtest/gtest.h>

namespace {

// The transcoder's output however the pipe cuts it: every cut of the same
// bytes reads the same.
TEST(StreamReportTest, ReadsTheSameWhereverTheOutputIsCut)
{
    // 01:02:03.50 is 3600 + 120 + 3 + 0.5 = 3723.5 seconds. The last time, 1861.75, is half of
    // that, so the percent is 50. The final line has no newline and still counts towards Problem
    // once Finish is called.
    const QByteArray output = "Duration: 01:02:03.50\n"
                              "[hls @ 0x55d8a70cfac0] Peer certificate failed verification\n"
                              "time=10.00\ntime=N/A\ntime=5.00\ntime=1861.75\n"
                              "http://host/a.m3u8: Input/output error";
    // The cuts run from 0 to the full size, so they include an empty first chunk, an empty second
    // chunk and cuts inside numbers and inside the "[hls @ ...]" prefix that the problem text
    // drops.
    for (qsizetype cut = 0; cut <= output.size(); ++cut) {
        SCOPED_TRACE(cut);
        StreamReport report;
        report.Feed(QByteArrayView(output).first(cut));
        report.Feed(QByteArrayView(output).sliced(cut));
        report.Finish();
        EXPECT_DOUBLE_EQ(report.Duration(), 3723.5);
        EXPECT_DOUBLE_EQ(report.Time(), 1861.75);
        EXPECT_EQ(report.Percent(), 50);
        EXPECT_EQ(report.Problem(),
                  QStringLiteral("Peer certificate failed verification - http://host/a.m3u8: Input/output error"));
    }
}

TEST(StreamReportTest, AdapterVerdictWinsAndBadLengthsAreUnknown)
{
    StreamReport report;
    // Feed answers false when the chunk gave nothing usable: "N/A" and a malformed duration leave
    // the duration unknown. A time line makes it answer true.
    EXPECT_FALSE(report.Feed("Duration: N/A\nDuration: 00:xx:10\n"));
    EXPECT_TRUE(report.Feed("time=3.00\n"));
    // The adapter's own line replaces both the earlier and the later error lines, and only the
    // text after its name and colon is kept.
    report.Feed("Invalid data found\navformat.dll: the stream is encrypted (DRM)\nlater error\n");
    // An unknown duration stays 0, so no percent can be derived.
    EXPECT_EQ(report.Duration(), 0);
    EXPECT_EQ(report.Percent(), 0);
    EXPECT_EQ(report.Problem(), QStringLiteral("the stream is encrypted (DRM)"));
}

TEST(StreamReportTest, PercentStaysWithinTheWhole)
{
    StreamReport report;
    // A time past the duration (10.40 of 10.00) is held at 100 percent.
    report.Feed("Duration: 00:00:10.00\ntime=10.40\n");
    EXPECT_EQ(report.Percent(), 100);
}

TEST(StreamReportTest, DurationTextAsTheOfferShowsIt)
{
    // Seconds are rounded to the nearest whole second: 312.4 gives 5:12, and 36059.6 gives 36060 =
    // 10:01:00. Hours are not padded, while minutes and seconds are.
    EXPECT_EQ(StreamAdapter::DurationText(312.4), QStringLiteral("Duration: 0:05:12"));
    EXPECT_EQ(StreamAdapter::DurationText(36000 + 59.6), QStringLiteral("Duration: 10:01:00"));
    EXPECT_EQ(StreamAdapter::DurationText(6), QStringLiteral("Duration: 0:00:06"));
}

// The Cookie never reaches a command line; Referer and User-Agent do.
TEST(StreamReportTest, CookieStaysOffTheCommandLine)
{
    // The fields are, in order, referer, user agent and cookie.
    const RequestHeaders headers{QStringLiteral("http://page/"), QStringLiteral("Agent"), QStringLiteral("id=secret")};
    // The output path is passed as the last argument, and the fetch line begins with the
    // "--stream" mode word.
    const QStringList fetch = StreamAdapter::FetchArguments(QStringLiteral("http://h/a.m3u8"), headers, QStringLiteral("/proc/self/fd/9"));
    const QStringList probe = StreamAdapter::ProbeArguments(QStringLiteral("http://h/a.m3u8"), headers);
    for (const QStringList& words : {fetch, probe}) {
        EXPECT_FALSE(words.join(QLatin1Char(' ')).contains(QStringLiteral("secret")));
        EXPECT_TRUE(words.contains(QStringLiteral("http://page/")));
        EXPECT_TRUE(words.contains(QStringLiteral("Agent")));
    }
    EXPECT_EQ(fetch.first(), QStringLiteral("--stream"));
    EXPECT_EQ(fetch.last(), QStringLiteral("/proc/self/fd/9"));
    EXPECT_EQ(probe.first(), QStringLiteral("--probe"));
}

} // namespace
