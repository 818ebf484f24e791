// The offer of a stream (an HLS manifest the browser companion reported):
// its length instead of a size, an MP4 name, and a job that saves the whole
// stream; a live stream, without a length, is not offered.
#include "app/frmDownload.h"
#include "download/DownloadList.h"
#include "download/DownloadScheduler.h"
#include "download/OfferRule.h"
#include "download/StreamMedia.h"
#include "support/NginxServer.h"
#include "support/WaitUntil.h"
#include "ui/controls/ComboXP.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int SettleMs = 60000;
constexpr int StreamSeconds = 6;

class frmDownloadStreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(StreamMedia::MakeHls(server.Root() + QStringLiteral("/hls"), QStringLiteral("concert"), StreamSeconds),
                  QString());
        QFile live(server.Root() + QStringLiteral("/hls/live.m3u8"));
        ASSERT_TRUE(live.open(QIODevice::WriteOnly));
        live.write("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nconcert0.ts\n#EXTINF:2.0,\nconcert1.ts\n");
        live.close();
        ASSERT_TRUE(server.Start()) << server.error().toStdString();
        mainFolders.addItem(saveFolder.path());
        scheduler.setApplicationDirectory(QStringLiteral(STRANDLE_BIN_DIR));
    }

    void TearDown() override { scheduler.Shutdown(); }

    // A window for url as the main window makes it; the companion reported
    // the URL `reported` as a stream.
    QPointer<frmDownload> Offer(const QString& url, const QString& reported)
    {
        frmDownload::Environment environment;
        environment.appPath = QStringLiteral(STRANDLE_BIN_DIR "/");
        environment.mainFolderList = &mainFolders;
        environment.offerRule = &offerRule;
        environment.scheduler = &scheduler;
        environment.confirmOverwrite = [](const QString&) { return true; };
        environment.browseForFolder = [this] { return saveFolder.path(); };
        environment.showWarning = [](const QString&, const QString&) {};
        environment.media = {reported, {}, BrowserMedia::Kind::Stream};
        QPointer<frmDownload> window = new frmDownload(environment);
        QObject::connect(window, &frmDownload::Offered, [this] { ++offers; });
        window->Form_Load();
        window->lblURL()->setText(url);
        return window;
    }

    NginxServer server;
    QTemporaryDir saveFolder;
    QComboBox mainFolders;
    OfferRule offerRule;
    DownloadList list;
    DownloadScheduler scheduler {list};
    int offers = 0;
};

// Far under the size an offer needs, and offered all the same: with its
// length, as an MP4, with every format to convert into; Start saves the
// whole stream.
TEST_F(frmDownloadStreamTest, StreamIsOfferedWithItsLengthAndSavedWhole)
{
    const QString url = server.Url(QStringLiteral("/hls/concert.m3u8"));
    QPointer<frmDownload> window = Offer(url, url);
    WAIT_UNTIL(offers == 1 || window.isNull(), SettleMs);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->lblFileSize()->text(), QStringLiteral("Duration: 0:00:06"));
    EXPECT_EQ(window->Tag(), QStringLiteral("mp4"));
    EXPECT_EQ(window->ComboConvertType()->Text(), QStringLiteral("Original Format(No Conversion)(*.mp4)"));
    EXPECT_GT(window->ComboConvertType()->ListCount(), 25);
    window->BtnBrowse_Click();
    window->CmdStartDownload_Click();
    WAIT_UNTIL(window.isNull(), SettleMs);
    ASSERT_EQ(list.Count(), 1);
    const QString key = list.KeyAt(0);
    WAIT_UNTIL(scheduler.Idle(), SettleMs);
    const QString saved = saveFolder.filePath(list.Find(key)->Name);
    EXPECT_EQ(QFileInfo(saved).suffix(), QStringLiteral("mp4"));
    EXPECT_TRUE(list.Find(key)->Status.startsWith(QStringLiteral("Finished!  "))) << list.Find(key)->Status.toStdString();
    EXPECT_NEAR(StreamMedia::ProbedSeconds(saved), StreamSeconds, 0.5);
}

// A live stream would be recorded without end, and a manifest the companion
// did not report as a stream is a small file: neither is offered.
TEST_F(frmDownloadStreamTest, LiveStreamsAndUnreportedManifestsAreLetGo)
{
    const QString live = server.Url(QStringLiteral("/hls/live.m3u8"));
    const QString manifest = server.Url(QStringLiteral("/hls/concert.m3u8"));
    for (const auto& [url, reported] : {std::pair{live, live}, std::pair{manifest, live}}) {
        SCOPED_TRACE(url.toStdString());
        QPointer<frmDownload> window = Offer(url, reported);
        WAIT_UNTIL(window.isNull(), SettleMs);
    }
    EXPECT_EQ(offers, 0);
}

} // namespace
