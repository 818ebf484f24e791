/*
 * Pins down how DetectionHandOff passes detected URLs on. CR and LF are stripped from the URL, and
 * one already in OldURLS is skipped. The last URL handed on is written to the referenced lastURL,
 * and the callback gets a BrowserMedia. URLs arrive either as plain sniffed strings, which
 * PopDownloadWindow rewrites in place, or as BrowserMedia carrying headers and a kind.
 */
#include "detect/DetectionHandOff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DetectionHandOffTest : public testing::Test {
protected:
    QString lastURL;
    std::vector<QString> jobs;
    std::vector<BrowserMedia> started;
    // lastURL, jobs and started are declared before handOff, so they exist when it is built with a
    // reference to lastURL and a callback that fills both vectors.
    DetectionHandOff handOff {lastURL, [this](const BrowserMedia& media) {
                                  jobs.push_back(media.URL);
                                  started.push_back(media);
                              }};

    void popAll(const std::vector<QString>& urls)
    {
        // url is copied because PopDownloadWindow takes a non-const reference and may rewrite the
        // text.
        for (QString url : urls)
            handOff.PopDownloadWindow(url);
    }
};

const QString A = QStringLiteral("http://a/1.flv");
const QString B = QStringLiteral("http://b/2.flv");
const QString C = QStringLiteral("http://c/3.flv");
const QString D = QStringLiteral("http://d/4.flv");
const QString E = QStringLiteral("http://e/5.flv");

TEST_F(DetectionHandOffTest, RecentUrlIsNotOfferedAgain)
{
    popAll({A, B, A});
    EXPECT_EQ(jobs, (std::vector<QString>{A, B}));
    EXPECT_EQ(lastURL, B);
}

TEST_F(DetectionHandOffTest, FifthUrlStartsAFreshMemory)
{
    // The fifth URL clears the memory and starts it afresh with E, so A is new again. The list
    // ends as E, A.
    popAll({A, B, C, D, E, A});
    EXPECT_EQ(jobs, (std::vector<QString>{A, B, C, D, E, A}));
    EXPECT_EQ(handOff.OldURLS.ListCount(), 2);
    EXPECT_EQ(handOff.OldURLS.List(0), E);
}

TEST_F(DetectionHandOffTest, FourthEntryIsHeldButNotCompared)
{
    // D is held as the fourth entry, but only the first three are compared, so a repeat of D is
    // handed on.
    popAll({A, B, C, D, D});
    EXPECT_EQ(jobs, (std::vector<QString>{A, B, C, D, D}));
}

TEST_F(DetectionHandOffTest, RestartedUrlIsNotOfferedAgain)
{
    // A URL added to OldURLS directly counts as remembered, so its first sighting is skipped.
    handOff.OldURLS.AddItem(A);
    popAll({A});
    EXPECT_TRUE(jobs.empty());
}

// The stored and handed-on URL lose their CR and LF, but the check against memory uses the raw
// text, so a second broken copy does not match.
TEST_F(DetectionHandOffTest, LineBreaksAreComparedButNotKept)
{
    QString broken = QStringLiteral("http://a/\r\n1.flv");
    handOff.PopDownloadWindow(broken);
    EXPECT_EQ(broken, A) << "the caller's text loses its CR and LF";
    EXPECT_EQ(jobs, std::vector<QString>{A});
    EXPECT_EQ(handOff.OldURLS.List(0), A);
    EXPECT_EQ(lastURL, A);

    QString again = QStringLiteral("http://a/\r\n1.flv");
    handOff.PopDownloadWindow(again);
    EXPECT_EQ(jobs.size(), 2u) << "compared with its CR LF, it differs from the stored URL";
}

TEST_F(DetectionHandOffTest, EmptyUrlCountsAsSeenWhileTheMemoryIsShort)
{
    // The expected result is that an empty URL is skipped while fewer than three entries are held.
    // Once A, B and C fill the compared slots, it is handed on.
    popAll({QString(), A, QString(), B, C, QString()});
    EXPECT_EQ(jobs, (std::vector<QString>{A, B, C, QString()}));
}

BrowserMedia FromBrowser(const QString& url, BrowserMedia::Kind kind = BrowserMedia::Kind::File)
{
    return {url, {QStringLiteral("http://page/"), QStringLiteral("Agent/1"), QStringLiteral("id=secret")}, kind};
}

// The capture and the browser companion see many of the same fetches: one
// memory serves both, whichever side reports a URL first.
TEST_F(DetectionHandOffTest, EitherSideOffersAUrlOnce)
{
    struct Case {
        const char* name;
        std::vector<bool> fromBrowser;
        std::vector<QString> urls;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"browser after capture", {false, true}, {A, A}, {A}},
        {"capture after browser", {true, false}, {A, A}, {A}},
        {"browser twice", {true, true}, {A, A}, {A}},
        {"another URL between", {false, true, true}, {A, B, A}, {A, B}},
        {"memory full of browser URLs", {true, true, true, true, true, false}, {A, B, C, D, E, A}, {A, B, C, D, E, A}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a fresh hand-off but shares the fixture's lastURL, so every case checks
        // that lastURL ends on its own last URL.
        DetectionHandOff fresh {lastURL, [this](const BrowserMedia& media) { jobs.push_back(media.URL); }};
        jobs.clear();
        for (std::size_t index = 0; index < test.urls.size(); ++index) {
            QString url = test.urls[index];
            if (test.fromBrowser[index])
                fresh.PopDownloadWindow(FromBrowser(url));
            else
                fresh.PopDownloadWindow(url);
        }
        EXPECT_EQ(jobs, test.expected);
        EXPECT_EQ(lastURL, test.expected.back()) << "the last URL handed on, from either side";
    }
}

TEST_F(DetectionHandOffTest, BrowserMediaKeepsItsHeadersAndKind)
{
    handOff.PopDownloadWindow(FromBrowser(B, BrowserMedia::Kind::Stream));
    QString sniffed = A;
    handOff.PopDownloadWindow(sniffed);

    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].URL, B);
    EXPECT_EQ(started[0].kind, BrowserMedia::Kind::Stream);
    EXPECT_EQ(started[0].headers.Referer, QStringLiteral("http://page/"));
    EXPECT_EQ(started[0].headers.UserAgent, QStringLiteral("Agent/1"));
    EXPECT_EQ(started[0].headers.Cookie, QStringLiteral("id=secret"));
    EXPECT_EQ(started[1].URL, A);
    EXPECT_EQ(started[1].kind, BrowserMedia::Kind::File);
    // A sniffed URL is wrapped as a File with empty headers.
    EXPECT_TRUE(started[1].headers.isEmpty()) << "a sniffed URL carries no headers";
}

// The browser's URL comes from a message of another program: it is held to
// the same rule as a captured one, line breaks and all.
TEST_F(DetectionHandOffTest, BrowserUrlLosesLineBreaksAsACapturedOneDoes)
{
    handOff.PopDownloadWindow(FromBrowser(QStringLiteral("http://a/\r\n1.flv")));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].URL, A);
    EXPECT_EQ(handOff.OldURLS.List(0), A);
    EXPECT_EQ(lastURL, A);

    QString sniffed = A;
    handOff.PopDownloadWindow(sniffed);
    EXPECT_EQ(started.size(), 1u) << "the cleaned URL is the one remembered";
}

TEST(ListCls, ListReadsEmptyOutsideItsEntries)
{
    // Reads outside the entries, negative ones included, and reads after Clear give an empty
    // string.
    ListCls list;
    list.AddItem(QStringLiteral("x"));
    EXPECT_EQ(list.List(0), QStringLiteral("x"));
    EXPECT_EQ(list.List(1), QString());
    EXPECT_EQ(list.List(-1), QString());
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.List(0), QString());
}

} // namespace
