/*
 * Pins down the exact texts a download row shows and how they are read back. StatusText both
 * writes the texts and classifies them, OfferRule decides which file sizes are worth offering, and
 * DownloadList keeps rows addressed by key and reports them as a Qt item model. The list's queue
 * answers (FirstWaiting, QueuedOrTransferring) agree case by case with the classifier in the
 * second test, so changing a string or a classifier changes which rows the list treats as queued.
 * Each test builds its own objects and shares no state.
 */
#include "download/DownloadList.h"
#include "download/OfferRule.h"
#include "download/StatusText.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(StatusText, WritesTheRowTextsLetterForLetter)
{
    // One binary megabyte, 1048576 bytes. It is used to build an exact size below: 8 * mb + 21 *
    // mb / 1000 is 8388608 + 22020 = 8410628 bytes, which is 8.021 MB and is written "8.02".
    const qint64 mb = 1024 * 1024;
    EXPECT_EQ(StatusText::Connecting(), "Connectting...");
    EXPECT_EQ(StatusText::Waiting(), "Waitting...");
    // 12940000 bytes is 12940000 / 1048576 = 12.3405 MB, which gives "12.34". The Downloaded text
    // below puts two spaces after "Finished!" and Converted puts one, and both are compared whole,
    // so the spacing is part of the contract.
    EXPECT_EQ(StatusText::Downloading(12940000, 45), "Downloading 12.34MB(45%)");
    EXPECT_EQ(StatusText::Downloaded(12940000), "Finished!  12.34MB");
    EXPECT_EQ(StatusText::Converted(8 * mb + 21 * mb / 1000), "Finished! 8.02MB");
    EXPECT_EQ(StatusText::Converting("37%"), "Convertting (37%)");
    // A missing progress text still yields the empty parentheses.
    EXPECT_EQ(StatusText::Converting(QString()), "Convertting ()");
    // Zero bytes keep both decimals.
    EXPECT_EQ(StatusText::Downloaded(0), "Finished!  0.00MB");
    EXPECT_EQ(StatusText::Cancelled(), "Cancelled!");
}

TEST(StatusText, ClassifiesRowsByTheirText)
{
    // One status text and the four answers the classifier must give for it.
    struct Case {
        QString status;
        bool busy, waiting, cancelled, counted;
    };
    // Edge cases: empty and blank texts count as busy but not as queued, "Connectting..." is in no
    // class, a conversion with no progress "()" is not busy, and "Cancelled! " with a trailing
    // space is not cancelled, so IsCancelled needs the exact text.
    const Case cases[] = {
        {"", true, false, false, false},
        {"   ", true, false, false, false},
        {"Connectting...", false, false, false, false},
        {"Waitting...", false, true, false, true},
        {"Downloading 12.34MB(45%)", true, false, false, true},
        {"Convertting (37%)", true, false, false, true},
        {"Convertting ()", false, false, false, false},
        {"Finished!  12.34MB", false, false, false, false},
        {"Cancelled!", false, false, true, false},
        {"Cancelled! ", false, false, false, false},
    };
    // The status is streamed into each failure message so the failing row can be identified.
    for (const Case& c : cases) {
        EXPECT_EQ(StatusText::IsBusy(c.status), c.busy) << c.status.toStdString();
        EXPECT_EQ(StatusText::IsWaiting(c.status), c.waiting) << c.status.toStdString();
        EXPECT_EQ(StatusText::IsCancelled(c.status), c.cancelled) << c.status.toStdString();
        EXPECT_EQ(StatusText::IsQueuedOrTransferring(c.status), c.counted) << c.status.toStdString();
    }
}

// A reason quotes what a server said or where it redirected: it must not
// make the row look busy or queued, which would block or restart the job.
TEST(StatusText, AFailureReasonFromTheNetworkNeverReadsAsBusyOrWaiting)
{
    // The reason carries the waiting text, a percent, a line break and a control character, all of
    // which would change the row's class if they reached the status as they are.
    const QString hostile = QStringLiteral("Redirected to ftp://host/Waitting.../100%25\r\nDone\x01");
    const QString status = StatusText::Failed(hostile);
    EXPECT_TRUE(status.startsWith("Failed! "));
    EXPECT_FALSE(StatusText::IsBusy(status));
    EXPECT_FALSE(StatusText::IsWaiting(status));
    EXPECT_FALSE(StatusText::IsQueuedOrTransferring(status));
    // Every character of the result must be printable, so the CR, LF and \x01 cannot appear in it
    // as they are.
    for (const QChar character : status)
        EXPECT_TRUE(character.isPrint()) << int(character.unicode());
    // A plain reason passes through unchanged after the "Failed! " prefix.
    EXPECT_EQ(StatusText::Failed("The server answered 404 Not Found"), "Failed! The server answered 404 Not Found");
}

// Rounded always writes two decimals and carries into the integer part (1234567.999 becomes
// "1234568.00"). Cut truncates to at most two decimals and drops trailing zeros, so 3 gives "3"
// and 0.5 gives "0.5".
TEST(StatusText, WritesSizesRoundedOrCut)
{
    struct Case {
        double value;
        const char* rounded;
        const char* cut;
    };
    const Case cases[] = {
        {12.3456, "12.35", "12.34"},
        {3, "3.00", "3"},
        {3.33786, "3.34", "3.33"},
        {0.1953125, "0.20", "0.19"},
        {4.76837158203125, "4.77", "4.76"},
        {0.5, "0.50", "0.5"},
        {1234567.999, "1234568.00", "1234567.99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusText::Rounded(c.value), c.rounded) << c.value;
        EXPECT_EQ(StatusText::Cut(c.value), c.cut) << c.value;
    }
    // 5000000 bytes is 5000000 / 1048576 = 4.76837... MB, the same value as in the table, and it
    // is cut to "4.76".
    EXPECT_EQ(StatusText::Cut(StatusText::Megabytes(5000000)), "4.76");
    // 48 << 30 bytes is exactly 48 binary gigabytes, so Cut writes no decimals.
    EXPECT_EQ(StatusText::Cut(StatusText::Gigabytes(qint64(48) << 30)), "48");
}

// Sizes below 204800 bytes are TooSmall and are not remembered, since LastFileSize stays 0. Only
// the most recent offered size is rejected as SameAsLast, so a size offered earlier is offered
// again.
TEST(OfferRule, OffersFromTheFloorOnAndNeverTheSizeOfferedLast)
{
    OfferRule rule;
    EXPECT_EQ(rule.Consider(204799), OfferRule::Verdict::TooSmall);
    EXPECT_EQ(rule.Consider(0), OfferRule::Verdict::TooSmall);
    EXPECT_EQ(rule.LastFileSize(), 0);
    EXPECT_EQ(rule.Consider(204800), OfferRule::Verdict::Offer);
    EXPECT_EQ(rule.Consider(204800), OfferRule::Verdict::SameAsLast);
    EXPECT_EQ(rule.Consider(300000), OfferRule::Verdict::Offer);
    EXPECT_EQ(rule.Consider(204800), OfferRule::Verdict::Offer) << "only the last offer counts";
    EXPECT_EQ(rule.LastFileSize(), 204800);
}

// The fields after the key map in order onto the six model columns checked in the second
// DownloadList test. The status defaults to an empty text.
DownloadRow Row(const QString& key, const QString& status = QString())
{
    return {key, "a.flv", status, "/tmp/", "http://h/a.flv", "a.flv", "Original Format(No Conversion)(*.flv)"};
}

// NewKey zero-pads each part to two digits. AddRow returns the key it actually used and appends
// "-2", "-3" to taken keys, and after a removal it takes the lowest free suffix again.
TEST(DownloadList, KeysFromTheTimeOfDayStayUniqueAndRowsAreFoundByKey)
{
    EXPECT_EQ(DownloadList::NewKey(QTime(15, 30, 45)), "Key153045");
    EXPECT_EQ(DownloadList::NewKey(QTime(9, 5, 7)), "Key090507");
    DownloadList list;
    const QString key = DownloadList::NewKey(QTime(15, 30, 45));
    EXPECT_EQ(list.AddRow(Row(key, "Finished!  1.00MB")), "Key153045");
    EXPECT_EQ(list.AddRow(Row(key)), "Key153045-2");
    EXPECT_EQ(list.AddRow(Row(key)), "Key153045-3");
    EXPECT_EQ(list.Find("Key153045")->Status, "Finished!  1.00MB") << "no row is overwritten";
    EXPECT_EQ(list.Count(), 3);

    EXPECT_TRUE(list.RemoveRow("Key153045-2"));
    EXPECT_FALSE(list.RemoveRow("Key153045-2"));
    // Removing row 1 moves the "-3" row up, and RowOf still finds it by key.
    EXPECT_EQ(list.RowOf("Key153045-3"), 1) << "found by key after the rows moved";
    EXPECT_EQ(list.AddRow(Row(key)), "Key153045-2") << "a free key is taken again";
    // SetStatus on an unknown key must not create a row.
    list.SetStatus("gone", "Waitting...");
    EXPECT_FALSE(list.Contains("gone"));
}

TEST(DownloadList, TheQueueIsRowOrderAndTheModelShowsEveryColumn)
{
    DownloadList list;
    list.AddRow(Row("Key1", "Finished!  1.00MB"));
    list.AddRow(Row("Key2", "Waitting..."));
    list.AddRow(Row("Key3", "Downloading 1.00MB(50%)"));
    list.AddRow(Row("Key4", "Waitting..."));
    // The first waiting row in row order is the queue head. The count covers the two waiting rows
    // and the downloading one, but not the finished row.
    EXPECT_EQ(list.FirstWaiting(), "Key2");
    EXPECT_EQ(list.QueuedOrTransferring(), 3);

    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    list.SetStatus("Key2", "Connectting...");
    ASSERT_EQ(changed.size(), 1);
    // Only the status cell of row 1 is reported as changed, not the whole row.
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), list.index(1, DownloadList::Status));
    // Once Key2 is connecting, the next waiting row in order becomes the head.
    EXPECT_EQ(list.FirstWaiting(), "Key4");
    list.SetStatus("Key2", "Connectting...");
    EXPECT_EQ(changed.size(), 1) << "an unchanged text is not reported";

    EXPECT_EQ(list.columnCount(), 6);
    const QStringList values = {"a.flv", "Connectting...", "/tmp/", "http://h/a.flv", "a.flv",
                                "Original Format(No Conversion)(*.flv)"};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(list.data(list.index(1, column)).toString(), values[column]) << column;
    // The header of the OrignalName column reads exactly as the enum is spelled.
    EXPECT_EQ(list.headerData(DownloadList::OrignalName, Qt::Horizontal).toString(), "OrignalName");
    EXPECT_TRUE(list.headerData(DownloadList::Name, Qt::Horizontal).toString().startsWith("Name"));
}

} // namespace
