#include "app/frmMain.h"
#include "capture/PacketDecoder.h"
#include "ui/header/SkinnedHeader.h"
#include "download/StringOperation.h"
#include "support/Frames.h"
#include "ui/controls/PictureButton.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace {

// The window in a temporary program folder, with capture that is refused
// (no capability), message boxes recorded, and the answer to the exit
// question chosen by the test.
class frmMainTest : public testing::Test {
protected:
    frmMain::Environment Environment(bool captureAvailable = true)
    {
        frmMain::Environment environment;
        environment.appPath = folder.path() + QLatin1Char('/');
        environment.opener = [](int& error) {
            error = EPERM;
            return std::unique_ptr<PacketSocket>();
        };
        environment.captureAvailable = [captureAvailable] { return captureAvailable; };
        environment.showError = [this](const QString& text) { errors.append(text); };
        environment.confirmExit = [this](const QString& text) {
            questions.append(text);
            return answerYes;
        };
        return environment;
    }

    std::unique_ptr<frmMain> Loaded()
    {
        auto window = std::make_unique<frmMain>(Environment());
        EXPECT_TRUE(window->Form_Load());
        return window;
    }

    template <typename Widget = QWidget>
    static Widget* Child(frmMain& window, const char* name)
    {
        auto* child = window.findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    static void AddRow(frmMain& window, const QString& status)
    {
        auto* row = new QTreeWidgetItem(window.listviewDownload());
        row->setText(0, QStringLiteral("clip.flv"));
        row->setText(1, status);
    }

    // A captured GET of a media file, as the raw-socket sniffer delivers it.
    static cPacket MediaRequest(const char* path)
    {
        const std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost: 192.0.2.7\r\nAccept: */*\r\n\r\n";
        const Frames::Bytes bytes = Frames::Ipv4Tcp("192.0.2.1", "192.0.2.7", 40000, 80, request);
        return *PacketDecoder().Decode(bytes.data(), int32_t(bytes.size()));
    }

    QTemporaryDir folder;
    QStringList errors;
    QStringList questions;
    bool answerYes = false;
};

TEST_F(frmMainTest, LoadMakesTheFolderTheColumnsAndShowsTheDownloadPage)
{
    const auto window = Loaded();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("Download"))).exists());
    EXPECT_EQ(window->appPath(), folder.path() + QLatin1Char('/'));
    QComboBox* folders = window->ComboTargetPath();
    ASSERT_EQ(folders->count(), 2);
    EXPECT_EQ(folders->itemText(0), folder.path() + QStringLiteral("/Download/"));
    EXPECT_EQ(folders->itemText(1), QStringLiteral("Clear"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Strandle"));
    EXPECT_EQ(window->size(), QSize(600, 400));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);

    QTreeWidget* list = window->listviewDownload();
    const QStringList headers = {QStringLiteral("Name               "), QStringLiteral("Status") + QString(40, QLatin1Char(' ')),
                                 QStringLiteral("Path"), QStringLiteral("URL"), QStringLiteral("OrignalName"),
                                 QStringLiteral("ConvertType")};
    ASSERT_EQ(list->columnCount(), 6);
    const int w = list->header()->defaultSectionSize();
    const double ratios[] = {1.7, 2.2, 4, 4, 4, 4};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(list->headerItem()->text(column), headers[column]);
        EXPECT_EQ(list->columnWidth(column), int(ratios[column] * w)) << column;
    }

    EXPECT_TRUE(Child<PictureButton>(*window, "BtnDownload")->Checked());
    EXPECT_TRUE(Child(*window, "frameDownload")->isVisible());
    for (const char* command : {"SpeedBtnStart", "SpeedBtnStop", "SpeedBtnDelete", "SpeedBtnLocation"})
        EXPECT_TRUE(Child(*window, command)->isVisible()) << command;
    EXPECT_FALSE(Child(*window, "FrameAbout")->isVisible());
    EXPECT_FALSE(Child(*window, "ImgGUIDE")->isVisible());
    EXPECT_TRUE(window->tmrStart().isActive());
    EXPECT_EQ(window->tmrStart().interval(), 2000);

    // The header wears the skin: 20 pixels high, the program's colours.
    auto* header = qobject_cast<SkinnedHeader*>(list->header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), 20);
    EXPECT_EQ(header->TextNormalColor(), QColor(0, 144, 212));
    EXPECT_EQ(header->TextResalteColor(), QColor(255, 0, 0));
    window->close();
    EXPECT_EQ(qobject_cast<SkinnedHeader*>(list->header()), nullptr) << "the exit takes the skin off";
}

TEST_F(frmMainTest, WithoutCaptureTheMessageIsShownAndNothingIsMade)
{
    frmMain window(Environment(false));
    EXPECT_FALSE(window.Form_Load());
    EXPECT_EQ(errors, QStringList {QStringLiteral(
                          "Sorry, This Computer Is Not Capable Of Supporting, Or Is Not Compatible With This Program!")});
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.tmrStart().isActive());
}

TEST_F(frmMainTest, PageButtonsSwitchPages)
{
    const auto window = Loaded();
    auto shown = [&window](const char* name) { return Child(*window, name)->isVisible(); };
    window->BtnGUIDE_Click();
    EXPECT_TRUE(shown("ImgGUIDE"));
    EXPECT_TRUE(shown("lblTutorial"));
    EXPECT_FALSE(shown("frameDownload"));
    EXPECT_FALSE(shown("SpeedBtnStart"));
    EXPECT_FALSE(shown("FrameAbout"));
    EXPECT_TRUE(Child<PictureButton>(*window, "BtnGUIDE")->Checked());
    EXPECT_FALSE(Child<PictureButton>(*window, "BtnDownload")->Checked());

    window->BtnAbout_Click();
    EXPECT_TRUE(shown("FrameAbout"));
    EXPECT_FALSE(shown("ImgGUIDE"));
    EXPECT_FALSE(shown("SpeedBtnStop"));
    EXPECT_TRUE(Child<PictureButton>(*window, "BtnAbout")->Checked());
    window->BtnAbout_Click();
    EXPECT_TRUE(shown("FrameAbout"));

    QTest::mouseClick(Child(*window, "BtnDownload"), Qt::LeftButton);
    EXPECT_TRUE(shown("frameDownload"));
    EXPECT_TRUE(shown("SpeedBtnLocation"));
    EXPECT_FALSE(shown("FrameAbout"));
    EXPECT_TRUE(shown("lblTutorial")) << "once shown, the tutorial link stays, under the page's frame";
    EXPECT_TRUE(Child<PictureButton>(*window, "BtnDownload")->Checked());
    EXPECT_FALSE(Child<PictureButton>(*window, "BtnAbout")->Checked());
}

TEST_F(frmMainTest, ExitAsksOnlyWhileAJobIsQueuedOrTransferring)
{
    struct ExitCase {
        QStringList statuses;
        bool asks;
    };
    const ExitCase cases[] = {
        {{}, false},
        {{QStringLiteral("Finished!  12.34MB"), QStringLiteral("Cancelled!"), QStringLiteral("Connectting...")}, false},
        {{QStringLiteral("Finished! 8.02MB"), QStringLiteral("Waitting...")}, true},
        {{QStringLiteral("Downloading 12.34MB(45%)")}, true},
        {{QStringLiteral("Convertting (37%)")}, true},
    };
    for (const ExitCase& exit : cases) {
        SCOPED_TRACE(exit.statuses.join(QLatin1String(", ")).toStdString());
        const auto window = Loaded();
        for (const QString& status : exit.statuses)
            AddRow(*window, status);
        questions.clear();
        answerYes = false;
        window->close();
        EXPECT_EQ(questions.size(), exit.asks ? 1 : 0);
        EXPECT_EQ(window->isVisible(), exit.asks) << "No keeps the window open";
        EXPECT_EQ(window->Exiting(), !exit.asks);
        if (exit.asks) {
            EXPECT_EQ(questions.front(), QStringLiteral("Some jobs are running?\r\nAre you sure you want to exit?"));
            answerYes = true;
            window->close();
            EXPECT_FALSE(window->isVisible());
            EXPECT_TRUE(window->Exiting());
        }
    }
}

TEST_F(frmMainTest, DetectionsAreHandedOffUntilTheExitBegins)
{
    const auto window = Loaded();
    emit window->Sniffer1().OnPacket(MediaRequest("/media/clip.flv"));
    EXPECT_EQ(window->DetectedUrls(), QStringList {QStringLiteral("http://192.0.2.7/media/clip.flv")});
    window->close();
    emit window->Sniffer1().OnPacket(MediaRequest("/media/other.flv"));
    EXPECT_EQ(window->DetectedUrls(), QStringList {QStringLiteral("http://192.0.2.7/media/clip.flv")});
}

TEST_F(frmMainTest, RefusedCaptureIsExplainedAndArmsTheRotationWhichAPacketDisarms)
{
    const auto window = Loaded();
    window->tmrStart_Timer();
    EXPECT_FALSE(window->tmrStart().isActive());
    EXPECT_TRUE(window->CaptureStatus().startsWith(QStringLiteral("Capture is not running on "))) << window->CaptureStatus().toStdString();
    EXPECT_TRUE(window->CaptureStatus().contains(QStringLiteral("setcap cap_net_raw+ep"))) << window->CaptureStatus().toStdString();
    EXPECT_TRUE(window->tmrTimeOut().isActive());
    EXPECT_EQ(window->tmrTimeOut().interval(), 1000);
    emit window->Sniffer1().OnPacket(MediaRequest("/index.html"));
    EXPECT_FALSE(window->tmrTimeOut().isActive());
    EXPECT_EQ(window->Rotation().CurrentInterface(), 1);
}

TEST_F(frmMainTest, PointerOverThePageButtonsAreaDisablesTheListCommands)
{
    const auto window = Loaded();
    auto* start = Child<PictureButton>(*window, "SpeedBtnStart");
    ASSERT_TRUE(start->Enabled());
    QTest::mouseMove(window.get(), QPoint(500, 380));
    EXPECT_TRUE(start->Enabled());
    QTest::mouseMove(window.get(), QPoint(355, 140));
    for (const char* command : {"SpeedBtnStart", "SpeedBtnStop", "SpeedBtnDelete", "SpeedBtnLocation"})
        EXPECT_FALSE(Child<PictureButton>(*window, command)->Enabled()) << command;
}

TEST_F(frmMainTest, KeepsItsSizeAndMovesWhenDraggedByTheTitle)
{
    const auto window = Loaded();
    window->resize(800, 500);
    EXPECT_EQ(window->size(), QSize(600, 400));

    const QPoint before = window->pos();
    QWidget* title = Child(*window, "lblTitle");
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(title, QPoint(40, 30));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(window->pos(), before + QPoint(30, 20));

    const QPoint moved = window->pos();
    QWidget* page = Child(*window, "BtnGUIDE");
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(page, QPoint(40, 30));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(window->pos(), moved) << "a page button is no drag handle";
}

} // namespace
