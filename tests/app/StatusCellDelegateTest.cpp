/*
 * Checks how a row's progress bar follows its status text. The first test gives RowProgress a
 * table of statuses: only the whole text of a running download or conversion yields a share, kept
 * within 0 to 100, and everything else yields none. The fixture shows a DownloadListView over a
 * DownloadList, grabs the viewport as an image and, through Measure, reads the pixels inside
 * StatusCellDelegate::BarRect of a row's Status cell: the fill in Azure, the track in Mist, and
 * AzureDeep and White once the row is selected.
 */
#include "app/DownloadListView.h"
#include "app/RowProgress.h"
#include "app/StatusCellDelegate.h"
#include "download/DownloadList.h"
#include "download/StatusText.h"
#include "ui/skin/SkinPalette.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The share a row's status gives, only from the whole text of a running job.
TEST(RowProgressTest, ReadsTheShareOnlyFromTheTextOfARunningJob)
{
    struct Case {
        QString status;
        std::optional<int> percent;
    };
    // Hand-written texts sit beside the StatusText builders, so the share is read from the text's
    // shape and not only from what a builder writes.
    const Case cases[] {
        {StatusText::Downloading(12'939'428, 45), 45},
        {QStringLiteral("Downloading 12.34MB(45%)"), 45},
        {StatusText::Downloading(1'200'000, 0), 0},
        {StatusText::Downloading(1'200'000, 100), 100},
        {StatusText::Converting(QStringLiteral("7%")), 7},
        {StatusText::Converting(QStringLiteral("100%")), 100},
        // A share the job got wrong stays within the bar.
        {QStringLiteral("Downloading 1.00MB(130%)"), 100},
        {QStringLiteral("Downloading 1.00MB(-3%)"), 0},
        {QStringLiteral("Downloading 1.00MB(99999999999%)"), std::nullopt},
        // A conversion that does not know its share yet, and no job at all.
        {StatusText::Converting(QString()), std::nullopt},
        {StatusText::Connecting(), std::nullopt},
        {StatusText::Waiting(), std::nullopt},
        {StatusText::Downloaded(320'000), std::nullopt},
        {StatusText::Converted(320'000), std::nullopt},
        {StatusText::Cancelled(), std::nullopt},
        {QString(), std::nullopt},
        // A failure whose reason, from the network, quotes a running job.
        {StatusText::Failed(QStringLiteral("Downloading 1.00MB(50%)")), std::nullopt},
        {QStringLiteral("Failed! Downloading 1.00MB(50%)"), std::nullopt},
        {QStringLiteral("Downloading 1.00MB(50%) and more"), std::nullopt},
        {QStringLiteral("Convertting (50%)\nConvertting (60%)"), std::nullopt},
    };
    for (const Case& test : cases) {
        // SCOPED_TRACE adds the status to every failure inside the loop.
        SCOPED_TRACE(test.status.toStdString());
        EXPECT_EQ(RowProgress(test.status), test.percent);
    }
}

// The list as the main window shows it, with rows at several stages.
class StatusCellDelegateTest : public testing::Test {
protected:
    void SetUp() override
    {
        view.setModel(&list);
        // The Status column's width leaves room for the bar; the view must be exposed before any
        // grab shows its rows.
        view.resize(560, 230);
        view.setColumnWidth(DownloadList::Name, 120);
        view.setColumnWidth(DownloadList::Status, 220);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void Add(const QString& status)
    {
        // Only the status differs between rows; the other six fields are the same for each.
        list.AddRow({QStringLiteral("Key1"), QStringLiteral("clip.flv"), status, QStringLiteral("/tmp/"),
                     QStringLiteral("http://192.0.2.7/clip.flv"), QStringLiteral("clip.flv"), QString()});
    }

    // How many pixels of the bar's middle line, from its left end, are of
    // the colour, and whether any pixel of the bar's place has it.
    struct Bar {
        int filled = 0;
        bool any = false;
    };
    // filled counts only the unbroken run from the bar's left end on its middle line: a column
    // adds one only while every earlier column matched. For a bar 200 wide at 25%, columns 0 to 49
    // match and filled is 50.
    Bar Measure(const QImage& picture, int row, const QColor& colour) const
    {
        const QRect cell = view.visualRect(list.index(row, DownloadList::Status));
        const QRect bar = StatusCellDelegate::BarRect(cell);
        Bar measured;
        for (int x = bar.left(); x <= bar.right(); ++x) {
            // any scans every pixel of the bar's place, not just its middle line.
            for (int y = bar.top(); y <= bar.bottom(); ++y)
                measured.any = measured.any || picture.pixelColor(x, y) == colour;
            if (picture.pixelColor(x, bar.center().y()) == colour && measured.filled == x - bar.left())
                ++measured.filled;
        }
        return measured;
    }

    DownloadList list;
    DownloadListView view;
};

TEST_F(StatusCellDelegateTest, ARunningRowsBarIsFilledByItsShareAndOtherRowsHaveNone)
{
    struct Case {
        QString status;
        int percent; // -1: no bar
    };
    const Case cases[] {
        {StatusText::Downloading(1'200'000, 0), 0},
        {StatusText::Downloading(1'200'000, 25), 25},
        {StatusText::Downloading(1'200'000, 60), 60},
        {StatusText::Downloading(1'200'000, 100), 100},
        {StatusText::Converting(QStringLiteral("45%")), 45},
        {StatusText::Downloaded(1'200'000), -1},
        {StatusText::Waiting(), -1},
        {StatusText::Failed(QStringLiteral("Downloading 1.00MB(50%)")), -1},
    };
    for (const Case& test : cases)
        Add(test.status);
    // One grab serves every row, because all rows are added first.
    const QImage picture = view.viewport()->grab().toImage();
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].status.toStdString());
        const QRect bar = StatusCellDelegate::BarRect(view.visualRect(list.index(row, DownloadList::Status)));
        // The bar must lie inside the viewport, or its pixels are not in the grabbed image.
        ASSERT_TRUE(view.viewport()->rect().contains(bar));
        const Bar fill = Measure(picture, row, SkinPalette::Azure);
        const Bar track = Measure(picture, row, SkinPalette::Mist);
        if (cases[row].percent < 0) {
            EXPECT_FALSE(fill.any);
            EXPECT_FALSE(track.any);
            continue;
        }
        // Integer division truncates: a bar 199 wide at 25% expects 49 columns.
        EXPECT_EQ(fill.filled, bar.width() * cases[row].percent / 100);
        // At 0% no fill pixel shows, and at 100% no track pixel does.
        EXPECT_EQ(fill.any, cases[row].percent > 0);
        EXPECT_EQ(track.any, cases[row].percent < 100) << "the rest of the bar is its track";
        // The text the row holds is the text shown and read out.
        EXPECT_EQ(list.index(row, DownloadList::Status).data().toString(), cases[row].status);
    }
}

TEST_F(StatusCellDelegateTest, TheBarFollowsTheStatusAndTakesTheSelectionsColours)
{
    Add(StatusText::Downloading(1'200'000, 20));
    // The key lets SetStatus change this row later.
    const QString key = list.KeyAt(0);
    // The width is read once; the row's cell keeps its geometry while only its status changes.
    const int width = StatusCellDelegate::BarRect(view.visualRect(list.index(0, DownloadList::Status))).width();
    EXPECT_EQ(Measure(view.viewport()->grab().toImage(), 0, SkinPalette::Azure).filled, width * 20 / 100);

    list.SetStatus(key, StatusText::Downloading(1'200'000, 80));
    EXPECT_EQ(Measure(view.viewport()->grab().toImage(), 0, SkinPalette::Azure).filled, width * 80 / 100);

    // Selecting the whole row switches the bar's fill to AzureDeep, and White appears somewhere in
    // the bar's place.
    view.selectionModel()->select(list.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QImage selected = view.viewport()->grab().toImage();
    EXPECT_EQ(Measure(selected, 0, SkinPalette::AzureDeep).filled, width * 80 / 100);
    EXPECT_TRUE(Measure(selected, 0, SkinPalette::White).any);

    list.SetStatus(key, StatusText::Downloaded(1'200'000));
    // A finished row draws no bar, even while it is selected.
    EXPECT_FALSE(Measure(view.viewport()->grab().toImage(), 0, SkinPalette::AzureDeep).any);
}

} // namespace
