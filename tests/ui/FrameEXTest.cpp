/*
 * Tests FrameEX painting: a solid back colour inside border strips whose thickness and colour can
 * be set, strips hidden by BorderLess, and a transparent mode that shows the host's Picture
 * property or, where there is none, the host's window colour. Plain cases check the frame's own
 * grab(); the transparent cases with a picture show the host and read its window back from the
 * screen after each move.
 */
#include "ui/controls/FrameEX.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A distinct host window colour, so a transparent frame that shows the host can be recognised.
const QColor HostColour(12, 34, 56);

// A picture in which every pixel tells where it is.
QPixmap PositionPicture(int width, int height)
{
    // Each pixel gets colour (x mod 256, y mod 256, 90), so a pixel read back tells which point of
    // the picture shows there.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x % 256, y % 256, 90));
    return QPixmap::fromImage(image);
}

class FrameEXTest : public testing::Test {
protected:
    void SetUp() override
    {
        host_.resize(200, 150);
        host_.move(0, 0);
        // The host's Window palette role carries HostColour, which is what the tests expect a
        // transparent frame to show where no picture lies.
        QPalette palette = host_.palette();
        palette.setColor(QPalette::Window, HostColour);
        host_.setPalette(palette);
    }

    FrameEX& Make(const FrameEX::Settings& settings, const QRect& place)
    {
        // The frame is a child of host_, which deletes it at the end; the border test deletes each
        // one itself.
        frame_ = new FrameEX(settings, &host_);
        frame_->setGeometry(place);
        return *frame_;
    }

    // What the window shows on the screen, as painted so far.
    QImage OnScreen() const { return host_.screen()->grabWindow(host_.winId()).toImage(); }

    QWidget host_;
    FrameEX* frame_ = nullptr;
};

TEST_F(FrameEXTest, BorderLessHidesTheStripsWhateverTheirThickness)
{
    for (const int thickness : {1, 6}) {
        FrameEX::Settings settings;
        settings.BackColor = Qt::white;
        settings.BorderColor = Qt::red;
        settings.BorderNess = thickness;
        Make(settings, {10, 10, 60, 40});
        QImage image = frame_->grab().toImage();
        // For thickness 6, columns 0 to 5 are red strip and column 6 is back colour; the row 40
        // minus the thickness is the first of the bottom strip.
        EXPECT_EQ(image.pixelColor(thickness - 1, 20), QColor(Qt::red)) << thickness;
        EXPECT_EQ(image.pixelColor(30, 40 - thickness), QColor(Qt::red)) << thickness;
        EXPECT_EQ(image.pixelColor(thickness, 20), QColor(Qt::white)) << thickness;

        frame_->setBorderLess(true);
        image = frame_->grab().toImage();
        for (const QPoint edge : {QPoint(0, 20), QPoint(59, 20), QPoint(30, 0), QPoint(30, 39)})
            EXPECT_EQ(image.pixelColor(edge), QColor(Qt::white)) << thickness;
        delete frame_;
    }
}

TEST_F(FrameEXTest, TransparentFrameShowsTheHostPictureUnderItAfterAMove)
{
    const QPixmap picture = PositionPicture(180, 150);
    host_.setProperty("Picture", picture);
    FrameEX::Settings settings;
    settings.BackColor = Qt::white;
    settings.BorderLess = true;
    settings.TransParent = true;
    Make(settings, {13, 7, 40, 30});
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));

    for (const QPoint place : {QPoint(13, 7), QPoint(60, 90)}) {
        frame_->move(place);
        // The short wait gives the moved frame time to repaint before the screen is read.
        QTest::qWait(30);
        const QImage shown = OnScreen();
        for (const QPoint inside : {QPoint(0, 0), QPoint(39, 29), QPoint(17, 11)})
            EXPECT_EQ(shown.pixelColor(place + inside), QColor(place.x() + inside.x(), place.y() + inside.y(), 90))
                << "frame at " << place.x() << "," << place.y();
    }

    // Past the picture's right edge the frame shows the host's colour.
    frame_->move(160, 10);
    QTest::qWait(30);
    const QImage shown = OnScreen();
    // At x 160 the 40-pixel frame spans 160 to 199, while the picture ends at 179, so 170 shows
    // the picture and 190 the host colour.
    EXPECT_EQ(shown.pixelColor(170, 20), QColor(170, 20, 90));
    EXPECT_EQ(shown.pixelColor(190, 20), HostColour);
}

TEST_F(FrameEXTest, TransparentFrameOnAHostWithoutAPictureShowsTheHostColour)
{
    FrameEX::Settings settings;
    settings.BackColor = Qt::white;
    settings.TransParent = true;
    settings.BorderColor = Qt::red;
    Make(settings, {10, 10, 60, 40});
    const QImage image = frame_->grab().toImage();
    EXPECT_EQ(image.pixelColor(30, 20), HostColour);
    EXPECT_EQ(image.pixelColor(0, 20), QColor(Qt::red)) << "the strips stay unless BorderLess";
}

TEST_F(FrameEXTest, PropertiesApplyAtOnce)
{
    Make(FrameEX::Settings {}, {10, 10, 60, 40});
    frame_->setBackColor(Qt::green);
    frame_->setBorderColor(Qt::blue);
    frame_->setBorderNess(3);
    const QImage image = frame_->grab().toImage();
    // With a thickness of 3, columns 0 to 2 are border and column 3 is back colour.
    EXPECT_EQ(image.pixelColor(2, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(3, 20), QColor(Qt::green));
}

} // namespace
