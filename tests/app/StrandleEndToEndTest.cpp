// The road of a detected file as a user meets it, with the real program under
// a real X server (Xvfb) capturing on loopback: the offer window comes up,
// Start puts the file into the download list and the save folder, and the
// list shows finished, failed, downloading and waiting rows side by side
// until the user closes the program; the page buttons show the About and
// Guide pages and the list again. Each step leaves a screenshot in the folder
// the log names (STRANDLE_SCREENSHOTS, or screenshots in the build tree), and
// with STRANDLE_README_SCREENSHOTS set, the README's pictures of the main
// window's pages and of a busy list.
#include "ProgramOnDisplay.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The page buttons of the main window (BtnGUIDE, BtnDownload, BtnAbout),
// each at its middle, and a bare spot of its edge where the pointer makes
// no button look pointed at.
constexpr QPoint GuideButton(1 + 78 / 2, 21 + 69 / 2);
constexpr QPoint DownloadButton(79 + 80 / 2, 21 + 69 / 2);
constexpr QPoint AboutButton(159 + 80 / 2, 21 + 69 / 2);
constexpr QPoint BareEdge(590, 396);

// The slow folder's pace: its files of more than a megabyte take a minute,
// far longer than the test needs to show them downloading.
constexpr int SlowBytesPerSecond = 20 * 1024;

class StrandleEndToEnd : public ProgramOnDisplay {
protected:
    StrandleEndToEnd()
        : ProgramOnDisplay({QStringLiteral("curl")}, QStringLiteral("end-to-end"))
    {
    }

    void SetUp() override
    {
        ProgramOnDisplay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        nginx_.LimitRate(QStringLiteral("slow"), SlowBytesPerSecond);
        ASSERT_TRUE(nginx_.Start()) << nginx_.error().toStdString();
    }

    // A file served at /path, under a seed of its own.
    QByteArray Serve(const QString& path, qint64 size)
    {
        ExpectSavedFile(QFileInfo(path).fileName());
        return nginx_.AddFile(path, size, uint32_t(++served_));
    }

    // A player's first read of a served file: the request the capture sees.
    bool Request(const QString& path)
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sf"), QStringLiteral("-r"), QStringLiteral("0-1023"),
                                            QStringLiteral("-o"), QStringLiteral("/dev/null"), nginx_.Url(path)});
        return curl.waitForFinished(10000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    }

    // Asks for the file, waits for its offer (a mapped window of the offer's
    // size), lets beforeStart act while the offer is up, presses Start, and
    // waits for the offer to go and for the row to read the status.
    void OfferAndStart(const QString& path, const QString& status, const std::function<void(const QString&)>& beforeStart = {})
    {
        const QString name = QFileInfo(path).fileName();
        ASSERT_TRUE(Request(path)) << path.toStdString();
        const QString offer = WaitForWindowOfSize(OfferWindowSize);
        ASSERT_FALSE(offer.isEmpty()) << "no offer window for " << name.toStdString() << "; " << log_.toStdString();
        if (beforeStart)
            beforeStart(offer);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Click(offer, StartButton));
        ASSERT_TRUE(WaitUntilUnmapped(offer)) << "Start left the offer of " << name.toStdString() << " open";
        ASSERT_TRUE(WaitForStatus(name, status)) << log_.toStdString();
    }

    // Clicks a page button, leaves the pointer on a bare spot, and waits
    // until the window shows something else than before; a null image when
    // it does not.
    QImage ShowPage(const QString& main, QPoint button, const QImage& before)
    {
        QImage shown;
        const bool changed = Click(main, button) && PointAt(main, BareEdge)
            && WaitFor([&] { return !(shown = Picture(main)).isNull() && shown != before; }, WindowTimeout);
        return changed ? shown : QImage();
    }

    int served_ = 0;
};

TEST_F(StrandleEndToEnd, ADetectedFileIsOfferedStartedAndSavedByteForByte)
{
    const QByteArray served = Serve(QStringLiteral("media/clip01.flv"), 300'000);
    ASSERT_TRUE(StartProgram()) << log_.toStdString();

    // The offer comes up beside the main window; Start closes it and the
    // file becomes a row that connects.
    ASSERT_NO_FATAL_FAILURE(OfferAndStart(QStringLiteral("/media/clip01.flv"), QStringLiteral("Connectting..."),
                                          [this](const QString& offer) {
                                              EXPECT_FALSE(VisibleWindowOfSize(MainWindowSize).isEmpty());
                                              EXPECT_TRUE(IsTopmost(offer));
                                              EXPECT_TRUE(Screenshot(QStringLiteral("1-offer")));
                                          }));
    // 300000 bytes are 0.286 MB.
    ASSERT_TRUE(WaitForStatus(QStringLiteral("clip01.flv"), QStringLiteral("Finished!  0.29MB"))) << log_.toStdString();

    QFile saved(SavedFile(QStringLiteral("clip01.flv")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
    EXPECT_TRUE(saved.readAll() == served) << "the saved file differs from the served one";
    EXPECT_TRUE(Screenshot(QStringLiteral("2-finished")));

    // Nothing is queued or transferring: the program ends without asking.
    CloseProgram(false);
}

TEST_F(StrandleEndToEnd, ThePageButtonsShowAboutGuideAndTheDownloadListAgain)
{
    ASSERT_TRUE(StartProgram()) << log_.toStdString();
    const QString main = WaitForWindowOfSize(MainWindowSize);
    ASSERT_FALSE(main.isEmpty());
    // The Download page is the first one.
    ASSERT_TRUE(PointAt(main, BareEdge));
    const QImage download = Picture(main);
    ASSERT_FALSE(download.isNull());
    ReadmePicture(main, QStringLiteral("main-download.png"));

    const QImage about = ShowPage(main, AboutButton, download);
    ASSERT_FALSE(about.isNull()) << "About did not change the window";
    ReadmePicture(main, QStringLiteral("main-about.png"));
    const QImage guide = ShowPage(main, GuideButton, about);
    ASSERT_FALSE(guide.isNull()) << "Guide did not change the window";
    EXPECT_NE(guide, download);
    ReadmePicture(main, QStringLiteral("main-guide.png"));

    // Back on Download, the window looks as it did at the start.
    ASSERT_TRUE(Click(main, DownloadButton) && PointAt(main, BareEdge));
    EXPECT_TRUE(WaitFor([&] { return Picture(main) == download; }, WindowTimeout))
        << "the Download page did not come back as it was";
    EXPECT_TRUE(Screenshot(QStringLiteral("5-pages")));
    CloseProgram(false);
}

TEST_F(StrandleEndToEnd, TheListShowsFinishedFailedDownloadingAndWaitingRowsAtOnce)
{
    // Eight files of distinct sizes, each offered in turn: one that comes
    // whole, one that is gone when Start is pressed, and six slow ones for
    // five places.
    Serve(QStringLiteral("media/clip02.flv"), 320'000);
    Serve(QStringLiteral("media/gone.flv"), 270'000);
    const QStringList slow = {QStringLiteral("slow1.flv"), QStringLiteral("slow2.flv"), QStringLiteral("slow3.flv"),
                              QStringLiteral("slow4.flv"), QStringLiteral("slow5.flv"), QStringLiteral("slow6.flv")};
    QList<qint64> slowSizes;
    for (const QString& name : slow)
        slowSizes.append(Serve(QStringLiteral("slow/") + name, 1'200'000 + 10'000 * slowSizes.size()).size());
    ASSERT_TRUE(StartProgram()) << log_.toStdString();

    ASSERT_NO_FATAL_FAILURE(OfferAndStart(QStringLiteral("/media/clip02.flv"), QStringLiteral("Connectting...")));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("clip02.flv"), QStringLiteral("Finished!  0.31MB"))) << log_.toStdString();

    ASSERT_NO_FATAL_FAILURE(OfferAndStart(QStringLiteral("/media/gone.flv"), QStringLiteral("Connectting..."),
                                          [this](const QString&) {
                                              ASSERT_TRUE(QFile::remove(nginx_.Root() + QStringLiteral("/media/gone.flv")));
                                          }));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("gone.flv"), QStringLiteral("Failed! The server answered 404 Not Found")))
        << log_.toStdString();

    for (qsizetype index = 0; index < slow.size(); ++index) {
        const bool placeFree = index < 5;
        ASSERT_NO_FATAL_FAILURE(OfferAndStart(QStringLiteral("/slow/") + slow[index],
                                              placeFree ? QStringLiteral("Connectting...") : QStringLiteral("Waitting...")));
    }
    // The rows read "Downloading" from their first few percent on; the
    // bodies go to disk as they come.
    const auto downloading = [&] {
        for (qsizetype index = 0; index < 5; ++index)
            if (QFileInfo(SavedFile(slow[index])).size() < slowSizes[index] / 20)
                return false;
        return true;
    };
    ASSERT_TRUE(WaitFor(downloading, 60000)) << log_.toStdString();
    for (const QString& name : slow)
        ASSERT_FALSE(log_.contains(StatusLine(name, QStringLiteral("Finished!")).chopped(1)))
            << "a slow file finished before the list was looked at; " << log_.toStdString();
    EXPECT_TRUE(Screenshot(QStringLiteral("3-list")));
    ReadmePicture(VisibleWindowOfSize(MainWindowSize), QStringLiteral("busy-list.png"));

    ASSERT_NO_FATAL_FAILURE(CloseProgram(true, QStringLiteral("4-exit-question")));
    // The exit stops the transfers and keeps what they received; the waiting
    // file never starts, not even as places free.
    for (qsizetype index = 0; index < 5; ++index) {
        EXPECT_TRUE(log_.contains(StatusLine(slow[index], QStringLiteral("Cancelled!")))) << log_.toStdString();
        const qint64 kept = QFileInfo(SavedFile(slow[index])).size();
        EXPECT_GT(kept, 0) << slow[index].toStdString();
        EXPECT_LT(kept, slowSizes[index]) << slow[index].toStdString();
    }
    EXPECT_FALSE(log_.contains(StatusLine(slow[5], QStringLiteral("Connectting...")))) << log_.toStdString();
    EXPECT_FALSE(QFileInfo::exists(SavedFile(slow[5])));
}

} // namespace
