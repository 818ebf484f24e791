/*
 * Drives a shown PictureButton through the pointer, keyboard, focus and accessibility and checks
 * which of its four pictures it shows, the size it takes and the signals it raises. Make builds
 * the button from PictureButton::Settings with four solid pictures that differ in colour and size,
 * and Record logs each signal's name into events_ in the order raised; Shown tells the pictures
 * apart by cache key. Checks of the state after the pointer leaves first wait through Idle or
 * qWaitFor.
 */
#include "ui/controls/PictureButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// The pixmap starts uninitialised; fill gives it one colour throughout.
QPixmap Solid(int width, int height, Qt::GlobalColor colour)
{
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

// A shown window holding one button whose four pictures differ in colour and
// size, with every event the button raises written down in order.
class PictureButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        host_.resize(240, 160);
        host_.move(0, 0);
        host_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
        // The pointer starts at (5, 5), away from where Make places the button at (100, 60), so a
        // new button is not hovered.
        ParkPointer();
    }

    // Each call makes a new button and points button_ at it; an earlier one stays a child of host_
    // unless the test deletes it.
    PictureButton& Make(bool enabled = true, bool checked = false, bool locked = false)
    {
        PictureButton::Settings settings;
        settings.PictureNormal = normal_;
        settings.PictureHover = hover_;
        settings.PictureDown = down_;
        settings.PictureDisabled = disabled_;
        settings.Enabled = enabled;
        settings.Checked = checked;
        settings.Locked = locked;
        settings.MousePointer = 99;
        // The host is the parent, so it deletes any button still alive when the fixture ends.
        button_ = new PictureButton(settings, &host_);
        button_->move(100, 60);
        button_->show();
        // Recording starts before any pointer move, so the first MouseEnter is caught.
        Record(*button_);
        return *button_;
    }

    void Record(PictureButton& button)
    {
        const auto note = [this](const char* name) { return [this, name] { events_.emplace_back(name); }; };
        const auto noteMouse = [this](const char* name) {
            // The four mouse arguments are dropped; only the order of names is checked.
            return [this, name](int16_t, int16_t, float, float) { events_.emplace_back(name); };
        };
        QObject::connect(&button, &PictureButton::Click, note("Click"));
        QObject::connect(&button, &PictureButton::DblClick, note("DblClick"));
        QObject::connect(&button, &PictureButton::MouseEnter, note("MouseEnter"));
        QObject::connect(&button, &PictureButton::MouseLeave, note("MouseLeave"));
        QObject::connect(&button, &PictureButton::MouseMove, noteMouse("MouseMove"));
        QObject::connect(&button, &PictureButton::MouseDown, noteMouse("MouseDown"));
        QObject::connect(&button, &PictureButton::MouseUp, noteMouse("MouseUp"));
    }

    // Which of the four pictures the button shows.
    std::string Shown() const
    {
        // A QPixmap copy keeps its source's cache key, so the picture the button holds matches the
        // one it was given.
        const qint64 key = button_->Picture().cacheKey();
        if (key == normal_.cacheKey())
            return "normal";
        if (key == hover_.cacheKey())
            return "hover";
        if (key == down_.cacheKey())
            return "down";
        if (key == disabled_.cacheKey())
            return "disabled";
        // "other" covers a picture that is none of the four, such as one set later.
        return "other";
    }

    QPoint Centre() const { return button_->rect().center(); }
    void PointerOn() { QTest::mouseMove(button_, Centre()); }
    void ParkPointer() { QTest::mouseMove(&host_, QPoint(5, 5)); }
    // Lets the leave watch look at the pointer where it is, a few times over.
    // It is a timer of 1 ms; timers fire in the order they fall due, so by
    // the time a timer of the same period started now has fired three times,
    // the watch, due no later each time, has looked as often.
    static void Idle()
    {
        QTimer sentinel;
        sentinel.setInterval(1);
        int periods = 0;
        QObject::connect(&sentinel, &QTimer::timeout, [&periods] { ++periods; });
        sentinel.start();
        EXPECT_TRUE(QTest::qWaitFor([&periods] { return periods >= 3; }, 5000));
    }

    QWidget host_;
    PictureButton* button_ = nullptr;
    // Each picture is one pixel larger than the last, so a size check names the picture that set
    // it.
    QPixmap normal_ = Solid(40, 30, Qt::blue);
    QPixmap hover_ = Solid(41, 31, Qt::cyan);
    QPixmap down_ = Solid(42, 32, Qt::darkBlue);
    QPixmap disabled_ = Solid(43, 33, Qt::gray);
    Events events_;
};

TEST_F(PictureButtonTest, PressAndReleaseClickAndKeepThePressedPictureUntilThePointerLeaves)
{
    Make();
    PointerOn();
    EXPECT_EQ(Shown(), "hover");
    QTest::mousePress(button_, Qt::LeftButton, {}, Centre());
    EXPECT_EQ(Shown(), "down");
    QTest::mouseRelease(button_, Qt::LeftButton, {}, Centre());
    Idle();
    EXPECT_EQ(Shown(), "down") << "release leaves the pressed picture while the pointer stays";

    ParkPointer();
    // Polled for up to a second rather than checked once, giving the button time to notice the
    // pointer has gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown() == "normal"; }, 1000));
    Idle();
    // Only one MouseMove: the pointer moved onto the button once, and Idle's waiting adds no
    // events.
    EXPECT_EQ(events_, (Events {"MouseEnter", "MouseMove", "MouseDown", "MouseUp", "Click", "MouseLeave"}));
}

TEST_F(PictureButtonTest, ButtonTakesTheSizeOfThePictureItShows)
{
    Make();
    EXPECT_EQ(button_->size(), normal_.size());
    button_->resize(5, 5);
    EXPECT_EQ(button_->size(), normal_.size()) << "a resize is undone";
    PointerOn();
    EXPECT_EQ(button_->size(), hover_.size());
    QTest::mousePress(button_, Qt::LeftButton, {}, Centre());
    EXPECT_EQ(button_->size(), down_.size());
    QTest::mouseRelease(button_, Qt::LeftButton, {}, Centre());
    button_->setEnabled(false);
    EXPECT_EQ(button_->size(), disabled_.size());

    // 60x30, wider than every picture, to see the size follow a replaced normal picture.
    const QPixmap wider = Solid(60, 30, Qt::green);
    button_->setPictureHover(wider);
    EXPECT_EQ(Shown(), "disabled") << "a new hover picture is only stored";
    // The button is still disabled here, yet the new normal picture is expected to show and set
    // the size.
    button_->setPictureNormal(wider);
    EXPECT_EQ(button_->Picture().cacheKey(), wider.cacheKey()) << "a new normal picture shows at once";
    EXPECT_EQ(button_->size(), wider.size());
}

TEST_F(PictureButtonTest, LatchedButtonKeepsThePressedPictureThroughHoverPressAndLeave)
{
    // Enabled and checked: the latched button shows the down picture from the start.
    Make(true, true);
    EXPECT_EQ(Shown(), "down");
    PointerOn();
    EXPECT_EQ(Shown(), "down");
    QTest::mouseClick(button_, Qt::LeftButton, {}, Centre());
    EXPECT_EQ(Shown(), "down");
    ParkPointer();
    // The picture does not change on leaving, so the wait is for the MouseLeave event instead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !events_.empty() && events_.back() == "MouseLeave"; }, 1000));
    EXPECT_EQ(Shown(), "down");
    // A latched button still raises the full set of pointer events, Click included.
    EXPECT_EQ(events_, (Events {"MouseEnter", "MouseMove", "MouseDown", "MouseUp", "Click", "MouseLeave"}));
}

TEST_F(PictureButtonTest, DisabledButtonShowsItsDisabledPictureAndRaisesNoEnterDownUpOrClick)
{
    Make(false);
    EXPECT_EQ(Shown(), "disabled");
    PointerOn();
    EXPECT_EQ(Shown(), "disabled");
    QTest::mouseClick(button_, Qt::LeftButton, {}, Centre());
    QTest::mouseDClick(button_, Qt::LeftButton, {}, Centre());
    // A release with no press before it must not raise MouseUp either.
    QTest::mouseRelease(button_, Qt::LeftButton, {}, Centre());
    EXPECT_EQ(Shown(), "disabled");
    ParkPointer();
    Idle();
    EXPECT_EQ(Shown(), "disabled");
    // Nothing at all is recorded, not even MouseMove or MouseLeave.
    EXPECT_EQ(events_, Events {});
}

TEST_F(PictureButtonTest, LockedButtonIgnoresTheMouseAndShowsTheDefaultPointer)
{
    Make(true, false, true);
    // WA_SetCursor false means the button has no cursor of its own and shows its parent's pointer.
    EXPECT_FALSE(button_->testAttribute(Qt::WA_SetCursor)) << "locked: the default pointer";
    PointerOn();
    QTest::mouseClick(button_, Qt::LeftButton, {}, Centre());
    QTest::mouseDClick(button_, Qt::LeftButton, {}, Centre());
    QTest::mouseRelease(button_, Qt::LeftButton, {}, Centre());
    ParkPointer();
    Idle();
    EXPECT_EQ(Shown(), "normal");
    EXPECT_EQ(events_, Events {});

    button_->setLocked(false);
    EXPECT_EQ(button_->cursor().shape(), Qt::PointingHandCursor) << "unlocked: the custom pointer";
}

TEST_F(PictureButtonTest, EnablingALatchedButtonShowsItLatched)
{
    struct Case {
        bool checked;
        bool enabledBefore;
        std::string shown;
    };
    // Checked decides the picture after enabling, whatever the enabled state before.
    const Case cases[] {{true, true, "down"}, {true, false, "down"}, {false, false, "normal"}, {false, true, "normal"}};
    for (const Case& test : cases) {
        Make(test.enabledBefore, test.checked);
        button_->setEnabled(true);
        EXPECT_EQ(Shown(), test.shown) << "checked " << test.checked << ", enabled before " << test.enabledBefore;
        // Each case deletes its button so the next Make starts alone.
        delete button_;
    }
    // Cleared so button_ does not point at a deleted button.
    button_ = nullptr;
}

TEST_F(PictureButtonTest, CheckedChangesThePictureOnlyWhileEnabled)
{
    Make(false);
    // While disabled, checking leaves the disabled picture in place.
    button_->setChecked(true);
    EXPECT_EQ(Shown(), "disabled");
    button_->setEnabled(true);
    button_->setChecked(false);
    EXPECT_EQ(Shown(), "normal");
    button_->setChecked(true);
    EXPECT_EQ(Shown(), "down");
}

TEST_F(PictureButtonTest, MovingWhilePressedMakesTheNextPlainMoveEnterAgain)
{
    Make();
    PointerOn();
    QTest::mousePress(button_, Qt::LeftButton, {}, Centre());
    // One pixel right of the press point, still inside the button.
    QTest::mouseMove(button_, Centre() + QPoint(1, 0));
    EXPECT_EQ(Shown(), "down") << "a move while pressed keeps the picture";
    QTest::mouseRelease(button_, Qt::LeftButton, {}, Centre() + QPoint(1, 0));
    QTest::mouseMove(button_, Centre());
    EXPECT_EQ(Shown(), "hover");
    // The move during the press raises MouseMove; after the release, the next plain move raises
    // MouseEnter again before its MouseMove.
    EXPECT_EQ(events_, (Events {"MouseEnter", "MouseMove", "MouseDown", "MouseMove", "MouseUp", "Click", "MouseEnter",
                                "MouseMove"}));
}

TEST_F(PictureButtonTest, DoubleClickRaisesDblClickInPlaceOfASecondDownAndClick)
{
    Make();
    PointerOn();
    // Clears the enter and move of PointerOn so only the clicks' events are compared.
    events_.clear();
    QTest::mousePress(button_, Qt::LeftButton, {}, Centre());
    QTest::mouseRelease(button_, Qt::LeftButton, {}, Centre());
    QTest::mouseDClick(button_, Qt::LeftButton, {}, Centre());
    QTest::mouseRelease(button_, Qt::LeftButton, {}, Centre());
    // The double click gives DblClick where a second MouseDown and Click would be, then its
    // release gives MouseUp.
    EXPECT_EQ(events_, (Events {"MouseDown", "MouseUp", "Click", "DblClick", "MouseUp"}));
}

TEST_F(PictureButtonTest, AStateWithoutAPictureShowsTheNormalOne)
{
    // A null hover picture set before Make: hovering keeps the normal picture and its size.
    hover_ = QPixmap();
    Make();
    PointerOn();
    EXPECT_EQ(Shown(), "normal");
    EXPECT_EQ(button_->size(), normal_.size());
}

TEST_F(PictureButtonTest, MouseArgumentsNameTheButtonAndTheKeysHeld)
{
    Make();
    std::vector<std::array<float, 4>> downs;
    QObject::connect(button_, &PictureButton::MouseDown, [&](int16_t Button, int16_t Shift, float X, float Y) {
        downs.push_back({static_cast<float>(Button), static_cast<float>(Shift), X, Y});
    });
    // Right button with Shift and Control at (3, 4); the expected arguments are 2 for the button,
    // 3 for the keys and the point itself.
    QTest::mousePress(button_, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(3, 4));
    QTest::mouseRelease(button_, Qt::RightButton, {}, QPoint(3, 4));
    ASSERT_EQ(downs.size(), 1U);
    EXPECT_EQ(downs[0], (std::array<float, 4> {2, 3, 3, 4}));
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "Click"), 0) << "only the left button clicks";
}

// From the keyboard: Tab reaches the button (a mouse click does not take the
// focus), Space and Enter click it under the same rule as the mouse.
TEST_F(PictureButtonTest, TabReachesItAndSpaceOrEnterClickItUnderTheMouseRule)
{
    struct Case {
        const char* name;
        bool enabled;
        bool locked;
        Qt::Key key;
        Events events;
    };
    // Space, Return and keypad Enter click; another key, a disabled button or a locked one give no
    // events at all.
    const Case cases[] {
        {"Space", true, false, Qt::Key_Space, {"Click"}},
        {"Enter", true, false, Qt::Key_Return, {"Click"}},
        {"keypad Enter", true, false, Qt::Key_Enter, {"Click"}},
        {"another key", true, false, Qt::Key_A, {}},
        {"disabled", false, false, Qt::Key_Space, {}},
        {"locked", true, true, Qt::Key_Return, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // button_ is null on the first pass, and deleting a null pointer does nothing.
        delete button_;
        events_.clear();
        PictureButton& button = Make(test.enabled, false, test.locked);
        EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
        // Focus is given by code, as Tab would give it; the policy checked above admits keyboard
        // focus only.
        button.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&button, test.key);
        EXPECT_EQ(events_, test.events);
    }
    // A key held down repeats; the button clicks once.
    delete button_;
    events_.clear();
    Make();
    for (const bool repeated : {false, true, true}) {
        // The last constructor argument marks the event as auto-repeated: one fresh press, then
        // two repeats, and no release.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeated);
        // sendEvent delivers at once, so all three presses are handled before the check.
        QApplication::sendEvent(button_, &press);
    }
    EXPECT_EQ(events_, Events {"Click"});
}

TEST_F(PictureButtonTest, AFocusedButtonShowsAFocusFrameOverItsPicture)
{
    PictureButton& button = Make();
    // A second focusable widget takes the focus so the button starts without it.
    QWidget other(&host_);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    const QImage plain = button.grab().toImage();
    // Pixel (1, 1) of the unfocused button is the blue normal picture.
    EXPECT_EQ(plain.pixelColor(1, 1), QColor(Qt::blue));
    button.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button.hasFocus());
    const QImage focused = button.grab().toImage();
    EXPECT_NE(focused, plain);
    // The frame changes the image but leaves the centre of the picture as it was.
    EXPECT_EQ(focused.pixelColor(button.width() / 2, button.height() / 2), QColor(Qt::blue)) << "the picture stays";
    other.setFocus();
    EXPECT_EQ(button.grab().toImage(), plain) << "the frame goes with the focus";
}

// Assistive technology reads a push button under the name the host gives,
// unavailable while its own Enabled is false, checked while latched, and
// presses it through its click rule.
TEST_F(PictureButtonTest, AssistiveTechnologySeesAPushButtonWithItsStateAndPressAction)
{
    PictureButton& button = Make();
    button.setAccessibleName(QStringLiteral("Start"));
    // The interface Qt's accessibility layer hands to assistive tools for this button.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Start"));
    EXPECT_FALSE(face->state().disabled);
    EXPECT_TRUE(face->state().focusable);
    ASSERT_NE(face->actionInterface(), nullptr);
    ASSERT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // Pressing through accessibility raises exactly one Click, the same as a mouse click.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(events_, Events {"Click"});

    button.setChecked(true);
    EXPECT_TRUE(face->state().checked);
    button.setEnabled(false);
    EXPECT_TRUE(face->state().disabled);
    events_.clear();
    // Cleared so the check below sees only what the second press raises.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(events_, Events {}) << "a disabled button is not pressed";
}

} // namespace
