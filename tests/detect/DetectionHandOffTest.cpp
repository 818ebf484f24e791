#include "detect/DetectionHandOff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DetectionHandOffTest : public testing::Test {
protected:
    QString lastURL;
    std::vector<QString> jobs;
    DetectionHandOff handOff {lastURL, [this](const QString& url) { jobs.push_back(url); }};

    void popAll(const std::vector<QString>& urls)
    {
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
    popAll({A, B, C, D, E, A});
    EXPECT_EQ(jobs, (std::vector<QString>{A, B, C, D, E, A}));
    EXPECT_EQ(handOff.OldURLS.ListCount(), 2);
    EXPECT_EQ(handOff.OldURLS.List(0), E);
}

TEST_F(DetectionHandOffTest, FourthEntryIsHeldButNotCompared)
{
    popAll({A, B, C, D, D});
    EXPECT_EQ(jobs, (std::vector<QString>{A, B, C, D, D}));
}

TEST_F(DetectionHandOffTest, RestartedUrlIsNotOfferedAgain)
{
    handOff.OldURLS.AddItem(A);
    popAll({A});
    EXPECT_TRUE(jobs.empty());
}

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
    popAll({QString(), A, QString(), B, C, QString()});
    EXPECT_EQ(jobs, (std::vector<QString>{A, B, C, QString()}));
}

TEST(ListCls, ListReadsEmptyOutsideItsEntries)
{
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
