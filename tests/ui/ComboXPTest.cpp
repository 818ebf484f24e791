/*
 * Tests ComboXP by building one on a shown host window and driving it through its public setters,
 * real mouse and keyboard events, and its child widgets, which are found by object name. Each
 * signal the control raises is recorded by name in events_, in order, so a test can compare the
 * exact sequence. Tests that open the list send later presses to the popup's own window, since the
 * open list takes the pointer. Some tests wait on the event loop, with a five-second limit, so
 * that queued reopenings and window system events have run before anything is checked.
 */
#include "ui/controls/ComboList.h"
#include "ui/controls/ComboStrip.h"
#include "ui/controls/ComboXP.h"
#include "ui/controls/PictureBox.h"
#include "ui/skin/Skin.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// The strip's border line colours the tests expect while the control is enabled and while it is
// disabled.
const QColor LineEnabled(127, 157, 185);
const QColor LineDisabled(192, 192, 192);

class ComboXPTest : public testing::Test {
protected:
    void SetUp() override
    {
        host_.resize(500, 560);
        host_.move(0, 0);
        host_.show();
        // Later pointer and focus tests need a window that is really on screen, so setup stops
        // here if it never gets exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
    }

    void TearDown() override
    {
        // An open list is closed before the fixture goes, so its popup, which holds the pointer,
        // does not outlive the test.
        if (combo_ && List().IsOpen())
            List().hidePopup();
    }

    // A second call replaces combo_, which deletes the previous control; events_ is not cleared
    // here, so tests that remake the control clear it themselves.
    ComboXP& Make(ComboXP::Settings settings = Enabled())
    {
        combo_ = std::make_unique<ComboXP>(settings, &host_);
        combo_->setGeometry(10, 10, 300, 21);
        combo_->show();
        QObject::connect(combo_.get(), &ComboXP::Change, [this] { events_.emplace_back("Change"); });
        QObject::connect(combo_.get(), &ComboXP::Click, [this] { events_.emplace_back("Click"); });
        // The key signals carry codes that are dropped: only the order of the events is compared.
        QObject::connect(combo_.get(), &ComboXP::KeyPress, [this](int16_t) { events_.emplace_back("KeyPress"); });
        QObject::connect(combo_.get(), &ComboXP::KeyDown, [this](int16_t, int16_t) { events_.emplace_back("KeyDown"); });
        QObject::connect(combo_.get(), &ComboXP::KeyUp, [this](int16_t, int16_t) { events_.emplace_back("KeyUp"); });
        return *combo_;
    }

    static ComboXP::Settings Enabled()
    {
        ComboXP::Settings settings;
        settings.Enabled = true;
        return settings;
    }

    void Fill(int count)
    {
        for (int index = 0; index < count; ++index)
            combo_->AddItem(QStringLiteral("entry %1").arg(index));
    }

    // These helpers dereference findChild's result, so each child must carry exactly this object
    // name inside ComboXP.
    PictureBox& Arrow() const { return *combo_->findChild<PictureBox*>(QStringLiteral("arrow")); }
    ComboList& List() const { return *combo_->findChild<ComboList*>(QStringLiteral("list")); }
    QLineEdit& TextArea() const { return *combo_->findChild<QLineEdit*>(QStringLiteral("text")); }
    ComboStrip& Strip() const { return *combo_->findChild<ComboStrip*>(QStringLiteral("strip")); }
    // The same click both opens the list and, while it is open, closes it again.
    void PressArrow() { QTest::mouseClick(&Arrow(), Qt::LeftButton, {}, Arrow().rect().center()); }

    QWidget host_;
    std::unique_ptr<ComboXP> combo_;
    Events events_;
};

TEST_F(ComboXPTest, SettingTextRaisesChangeOnceAndOnlyForADifferentText)
{
    Make();
    combo_->setText(QStringLiteral("mp4"));
    combo_->setText(QStringLiteral("mp4"));
    // A second setText with the same text must add nothing.
    EXPECT_EQ(events_, Events {"Change"});
}

TEST_F(ComboXPTest, ChoosingAnEntryCopiesItsTextWithChangeThenClick)
{
    Make();
    Fill(3);
    combo_->setListIndex(1);
    EXPECT_EQ(combo_->Text(), QStringLiteral("entry 1"));
    EXPECT_EQ(combo_->ListIndex(), 1);
    EXPECT_EQ(events_, (Events {"Change", "Click"}));

    events_.clear();
    // Index 3 is one past the last of the three entries.
    combo_->setListIndex(3);
    EXPECT_EQ(combo_->ListIndex(), 1) << "an index past the last entry is ignored";
    EXPECT_EQ(events_, Events {});

    // From the open list, as the user does it.
    PressArrow();
    ASSERT_TRUE(List().IsOpen());
    QTest::keyClick(List().view(), Qt::Key_Down);
    QTest::keyClick(List().view(), Qt::Key_Return);
    EXPECT_FALSE(List().IsOpen());
    EXPECT_EQ(combo_->Text(), QStringLiteral("entry 2"));
    EXPECT_EQ(events_, (Events {"Change", "Click"}));

    events_.clear();
    combo_->setListIndex(2);
    // Entry 2 is already the text, so choosing it again raises Click alone.
    EXPECT_EQ(events_, Events {"Click"}) << "the same text again raises no Change";
}

TEST_F(ComboXPTest, ClearEmptiesTheListAndKeepsTheText)
{
    Make();
    Fill(2);
    combo_->setListIndex(0);
    events_.clear();
    combo_->Clear();
    EXPECT_EQ(combo_->ListCount(), 0);
    EXPECT_EQ(combo_->Text(), QStringLiteral("entry 0"));
    EXPECT_EQ(events_, Events {});
}

// The expected sizes read twips as 15 per pixel: a height of 315 twips is 21 pixels, 285 twips is
// 19 and 375 is 25, and the 400-twip width floor rounds up to 27 pixels.
TEST_F(ComboXPTest, WidthHasAFloorOf400TwipsAndHeightIsAlways315)
{
    Make();
    struct Case {
        QSize asked;
        QSize got;
    };
    // Asking for 20x50 gives 27x21, with the width floored and the height fixed; 300x5 keeps its
    // width and gets 21; 27x21 is already legal and stays as it is.
    const Case cases[] {{{20, 50}, {27, 21}}, {{300, 5}, {300, 21}}, {{27, 21}, {27, 21}}};
    for (const Case& test : cases) {
        combo_->resize(test.asked);
        EXPECT_EQ(combo_->size(), test.got) << test.asked.width() << "x" << test.asked.height();
        EXPECT_EQ(Arrow().x(), test.got.width() - 19) << "arrow 285 twips from the right";
        EXPECT_EQ(TextArea().width(), test.got.width() - 25) << "text area 375 twips narrower";
        // The list control lies 2 pixels down and 19 high, inside the 21-pixel strip, so the strip
        // covers it.
        EXPECT_EQ(List().geometry(), QRect(0, 2, test.got.width(), 19)) << "list under the strip";
        EXPECT_EQ(Strip().geometry(), QRect(0, 0, test.got.width(), 21));
    }
}

TEST_F(ComboXPTest, FontsAbove8PointsMoveTheTextUpAPixelAPoint)
{
    Make();
    // Up to 8 points the text sits 4 pixels down. Each point above 8 takes one pixel off, so 9
    // points gives 3 and 12 gives 0, while 7 points stays at 4.
    const std::pair<int, int> cases[] {{8, 4}, {9, 3}, {12, 0}, {7, 4}};
    for (const auto& [points, top] : cases) {
        combo_->setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        EXPECT_EQ(TextArea().y(), top) << points << " points";
    }
}

TEST_F(ComboXPTest, ComboHeightIsTheMostTheOpenListTakes)
{
    Make();
    Fill(60);
    EXPECT_EQ(combo_->ComboHeight(), 388) << "the default";
    PressArrow();
    ASSERT_TRUE(List().IsOpen());
    EXPECT_EQ(List().Popup()->height(), 388);
    // The popup may be wider than the control but never narrower.
    EXPECT_GE(List().Popup()->width(), combo_->width());
    PressArrow();
    EXPECT_FALSE(List().IsOpen());

    // A short list is not padded out to ComboHeight.
    combo_->Clear();
    Fill(3);
    PressArrow();
    ASSERT_TRUE(List().IsOpen());
    EXPECT_LT(List().Popup()->height(), 100);
    PressArrow();
}

TEST_F(ComboXPTest, ComboHeightZeroLeavesTheListControlsOwnHeight)
{
    // A plain ComboList with the same 60 entries gives the popup height the list control chooses
    // for itself.
    ComboList plain(&host_);
    plain.setGeometry(10, 10, 300, 19);
    for (int index = 0; index < 60; ++index)
        plain.addItem(QStringLiteral("entry %1").arg(index));
    plain.showPopup();
    const int own = plain.Popup()->height();
    plain.hidePopup();
    // The baseline must differ from 388, or the check below could not tell the two heights apart.
    ASSERT_LT(own, 388);

    ComboXP::Settings settings = Enabled();
    settings.ComboHeight = 0;
    Make(settings);
    Fill(60);
    PressArrow();
    ASSERT_TRUE(List().IsOpen());
    EXPECT_EQ(List().Popup()->height(), own);
}

TEST_F(ComboXPTest, PressingTheArrowWhileTheListIsOpenClosesIt)
{
    Make();
    Fill(5);
    const QPixmap normal = Arrow().Picture();
    PressArrow();
    ASSERT_TRUE(List().IsOpen());
    EXPECT_EQ(Arrow().Picture().cacheKey(), normal.cacheKey()) << "the normal arrow comes back once open";

    // While open, the list takes every press, through the window system as a
    // user's press comes; one over the arrow closes it and does not reopen it.
    QWindow* popup = List().Popup()->windowHandle();
    // The arrow's centre is mapped into the popup window's coordinates, because the press is
    // delivered to that window, not to the arrow.
    const QPoint onArrow = popup->mapFromGlobal(Arrow().mapToGlobal(Arrow().rect().center()));
    QTest::mousePress(popup, Qt::LeftButton, {}, onArrow);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, onArrow);
    // A call queued now runs after whatever the press and release left
    // queued, a reopening included, and after the window system's events.
    bool drained = false;
    QMetaObject::invokeMethod(&host_, [&drained] { drained = true; }, Qt::QueuedConnection);
    // qWaitFor keeps processing events until the queued call has run, failing after five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&drained] { return drained; }, 5000));
    EXPECT_FALSE(List().IsOpen());

    PressArrow();
    EXPECT_TRUE(List().IsOpen());
    PressArrow();
    EXPECT_FALSE(List().IsOpen());
}

TEST_F(ComboXPTest, TheReleaseOfThePressThatOpenedTheListLeavesItOpen)
{
    Make();
    Fill(5);
    PressArrow();
    ASSERT_TRUE(List().IsOpen());

    // The open list holds the pointer, so the release of the press that
    // opened it arrives on the list's window, outside its entries.
    QWindow* popup = List().Popup()->windowHandle();
    const QPoint onArrow = popup->mapFromGlobal(Arrow().mapToGlobal(Arrow().rect().center()));
    // Only the release is sent, which pairs with the press PressArrow already made.
    QTest::mouseRelease(popup, Qt::LeftButton, {}, onArrow);
    EXPECT_TRUE(List().IsOpen()) << "a click on the arrow opened the list and closed it again";

    // An entry clicked after that (a hand takes longer than a double click's
    // interval to get there) is chosen and closes the list.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QAbstractItemView& view = *List().view();
    // The centre of entry 1 is mapped from the view's viewport into popup coordinates, where the
    // click is sent.
    const QPoint secondEntry = view.viewport()->mapTo(List().Popup(), view.visualRect(view.model()->index(1, 0)).center());
    QTest::mouseClick(popup, Qt::LeftButton, {}, secondEntry);
    EXPECT_FALSE(List().IsOpen());
    EXPECT_EQ(combo_->ListIndex(), 1);
}

TEST_F(ComboXPTest, PointerOverTheArrowShowsTheHoverArrowUntilTheListOpensOrCloses)
{
    Make();
    const ButtonPictures arrows = Skin::ComboArrow(qApp->devicePixelRatio());
    // Starting the pointer away from the arrow makes the next move a fresh entry onto it.
    QTest::mouseMove(&host_, QPoint(400, 300));
    QTest::mouseMove(&Arrow(), Arrow().rect().center());
    EXPECT_EQ(Arrow().Picture().toImage(), arrows.Hover.toImage());
    // Leaving the arrow does not by itself bring back the normal picture.
    QTest::mouseMove(&host_, QPoint(400, 400));
    EXPECT_EQ(Arrow().Picture().toImage(), arrows.Hover.toImage());
    PressArrow();
    EXPECT_EQ(Arrow().Picture().toImage(), arrows.Normal.toImage());
}

TEST_F(ComboXPTest, EnabledSetsTheTextAreaArrowAndBorderButLoadingOnlyRecordsIt)
{
    // Default Settings leave Enabled false, yet the text area and the border still show the
    // enabled state.
    Make(ComboXP::Settings {});
    EXPECT_FALSE(combo_->Enabled());
    EXPECT_TRUE(TextArea().isEnabled()) << "loading records Enabled only";
    EXPECT_EQ(Strip().Line(), LineEnabled);

    const ButtonPictures arrows = Skin::ComboArrow(qApp->devicePixelRatio());
    combo_->setEnabled(false);
    EXPECT_FALSE(TextArea().isEnabled());
    EXPECT_EQ(Strip().Line(), LineDisabled);
    EXPECT_EQ(Arrow().Picture().toImage(), arrows.Disabled.toImage());
    Fill(3);
    PressArrow();
    EXPECT_FALSE(List().IsOpen()) << "a disabled control does not open its list";

    combo_->setEnabled(true);
    EXPECT_TRUE(TextArea().isEnabled());
    EXPECT_EQ(Strip().Line(), LineEnabled);
    EXPECT_EQ(Arrow().Picture().toImage(), arrows.Normal.toImage());
}

TEST_F(ComboXPTest, TypingRaisesKeyPressThenChangeBeforeAndAfterTheCharacter)
{
    struct Case {
        bool locked;
        Events events;
        QString text;
    };
    const Case cases[] {
        {false, {"KeyDown", "KeyPress", "Change", "Change", "KeyUp"}, QStringLiteral("abx")},
        {true, {"KeyDown", "KeyPress", "KeyUp"}, QStringLiteral("ab")},
    };
    for (const Case& test : cases) {
        ComboXP::Settings settings = Enabled();
        settings.Text = QStringLiteral("ab");
        settings.Locked = test.locked;
        Make(settings);
        TextArea().setFocus();
        // The cursor is put after "ab" with no selection, so the typed x is appended.
        TextArea().end(false);
        events_.clear();
        QTest::keyClick(&TextArea(), Qt::Key_X);
        EXPECT_EQ(events_, test.events) << "locked " << test.locked;
        EXPECT_EQ(combo_->Text(), test.text);
    }
}

TEST_F(ComboXPTest, ClickingIntoTheTextAlternatelySelectsAllAndNothing)
{
    ComboXP::Settings settings = Enabled();
    settings.Text = QStringLiteral("/home/me/Download/");
    Make(settings);
    // The text is 18 characters long, so the first click selects all of it, the second none and
    // the third all again.
    const std::vector<int> selected {18, 0, 18};
    for (const int length : selected) {
        QTest::mouseClick(&TextArea(), Qt::LeftButton, {}, QPoint(10, 5));
        EXPECT_EQ(combo_->SelLength(), length);
    }
}

// The text area is the control's keyboard face: Tab reaches it and not the
// list control under the strip, the border shows the focus, and Alt+Down or
// F4 opens the list, which then takes the arrow keys and Enter as any list.
TEST_F(ComboXPTest, TheKeyboardReachesTheTextAreaSeesTheFocusAndOpensTheList)
{
    ComboXP& combo = Make();
    Fill(3);
    // A line edit placed before the control gives Tab a starting point.
    QLineEdit before(&host_);
    before.move(10, 100);
    before.show();
    // Keyboard focus only moves inside an active window, so the host is activated first.
    host_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
    before.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &TextArea()) << "Tab reaches the text area";
    EXPECT_EQ(List().focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(Strip().FocusMark());
    QTest::keyClick(&TextArea(), Qt::Key_Tab);
    EXPECT_FALSE(Strip().FocusMark()) << "the mark goes with the focus";
    EXPECT_NE(QApplication::focusWidget(), &List());

    const std::pair<Qt::Key, Qt::KeyboardModifier> openers[] = {{Qt::Key_Down, Qt::AltModifier},
                                                                {Qt::Key_F4, Qt::NoModifier}};
    for (const auto& [key, modifiers] : openers) {
        SCOPED_TRACE(int(key));
        events_.clear();
        TextArea().setFocus(Qt::TabFocusReason);
        QTest::keyClick(&TextArea(), key, modifiers);
        ASSERT_TRUE(QTest::qWaitFor([this] { return List().IsOpen(); }, 5000));
        // Keys go to the list's view, as they would once it has opened.
        QWidget* popup = List().view();
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !List().IsOpen(); }, 5000));
        EXPECT_EQ(combo.Text(), QStringLiteral("entry 1"));
        // Exactly one Click is expected for each choice made with the keyboard.
        EXPECT_EQ(std::count(events_.begin(), events_.end(), "Click"), 1);
        // Entry 0 is restored so the next opener's Down again lands on entry 1.
        combo.setListIndex(0);
    }
    // A plain Down is no request to open.
    TextArea().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&TextArea(), Qt::Key_Down);
    EXPECT_FALSE(List().IsOpen());
    // Disabled, the control opens nothing, as from the arrow.
    combo.setEnabled(false);
    QTest::keyClick(&TextArea(), Qt::Key_F4);
    EXPECT_FALSE(List().IsOpen());
}

TEST_F(ComboXPTest, AssistiveTechnologyReadsTheControlUnderItsLabelsName)
{
    ComboXP& combo = Make();
    combo.setAccessibleLabel(QStringLiteral("Format"));
    // The label's name must be reported for the control, its text area and its list control alike.
    for (QWidget* part : std::initializer_list<QWidget*> {&combo, &TextArea(), &List()}) {
        SCOPED_TRACE(part->objectName().toStdString());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(part)->text(QAccessible::Name), QStringLiteral("Format"));
    }
    // Focus given to the control is passed on to its text area.
    EXPECT_EQ(combo.focusProxy(), &TextArea());
}

} // namespace
