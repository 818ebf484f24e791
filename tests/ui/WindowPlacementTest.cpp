/*
 * Tests CenterOnScreen, SetTopMost and ClipToClientArea on a real window. Each call is followed by
 * Drain, so work the helper queued runs before geometry and flags are read. The checks compare
 * both the widget's flags and its native window's flags. They also require that the geometry, the
 * visibility and the native window object stay unchanged.
 */
#include "app/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class WindowPlacementTest : public testing::Test {
protected:
    void Show(const QRect& geometry)
    {
        window_.setGeometry(geometry);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // Runs a call queued now: it comes after what the change left queued,
    // and the window system's events are delivered in the same pass.
    static void Drain()
    {
        bool drained = false;
        // Queued after anything the helper already posted, so by the time this runs those calls
        // have been delivered.
        QMetaObject::invokeMethod(qApp, [&drained] { drained = true; }, Qt::QueuedConnection);
        // qWaitFor keeps processing events until the flag is set or 5000 ms pass.
        EXPECT_TRUE(QTest::qWaitFor([&drained] { return drained; }, 5000));
    }

    QWidget window_;
};

TEST_F(WindowPlacementTest, CenterOnScreenPutsTheWholeWindowInTheMiddle)
{
    Show({10, 20, 300, 200});
    CenterOnScreen(&window_);
    Drain();
    const QRect screen = window_.screen()->geometry();
    // Uses the frame geometry, so the decoration counts as part of the window.
    const QPoint offset = window_.frameGeometry().center() - screen.center();
    // One pixel of slack allows for rounding of the centre.
    EXPECT_LE(std::abs(offset.x()), 1);
    EXPECT_LE(std::abs(offset.y()), 1);
}

TEST_F(WindowPlacementTest, SetTopMostKeepsTheWindowWhereItIs)
{
    Show({40, 50, 220, 120});
    const QRect before = window_.geometry();
    const QWindow* native = window_.windowHandle();
    // 7 counts as on like 1, and the sequence turns the flag on, off and on again.
    for (const int16_t on : {1, 0, 7}) {
        SetTopMost(&window_, on);
        Drain();
        EXPECT_EQ(window_.windowFlags().testFlag(Qt::WindowStaysOnTopHint), on != 0);
        EXPECT_EQ(window_.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), on != 0);
        EXPECT_EQ(window_.geometry(), before) << "on " << on;
        EXPECT_TRUE(window_.isVisible());
        // The pointer must stay the same throughout, so the flag change may not replace the native
        // window.
        EXPECT_EQ(window_.windowHandle(), native) << "the window is not made anew";
    }
}

TEST_F(WindowPlacementTest, ClipToClientAreaTakesTheFrameAwayInPlace)
{
    Show({40, 50, 220, 120});
    const QRect before = window_.geometry();
    ClipToClientArea(&window_);
    Drain();
    EXPECT_TRUE(window_.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window_.windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window_.geometry(), before);
    EXPECT_TRUE(window_.isVisible());
}

TEST_F(WindowPlacementTest, ClipToClientAreaBeforeShowingShowsItFrameless)
{
    // Called before the window is shown, so the flag must carry over to the native window created
    // by Show.
    ClipToClientArea(&window_);
    Show({40, 50, 220, 120});
    EXPECT_TRUE(window_.windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
    // Equal frame and client geometry means no decoration was added.
    EXPECT_EQ(window_.frameGeometry(), window_.geometry()) << "no frame round the client area";
}

} // namespace
