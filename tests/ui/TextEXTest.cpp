#include "ui/controls/TextEX.h"

#include <QAccessible>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

const QColor Line(125, 161, 218);
const QColor Fill(255, 255, 240);

// Boxes on a shown window: a hidden widget is only laid out when it is shown.
class TextEXTest : public testing::Test {
protected:
    void SetUp() override
    {
        host_.resize(300, 100);
        host_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
    }

    TextEX& Make(TextEX::Settings settings = {})
    {
        box_ = new TextEX(settings, &host_);
        box_->show();
        return *box_;
    }

    static TextEX::Settings Coloured()
    {
        TextEX::Settings settings;
        settings.LineColor = Line;
        settings.BackColor = Fill;
        return settings;
    }

    QLineEdit& TextArea() const { return *box_->findChild<QLineEdit*>(QStringLiteral("text")); }
    QColor PixelAt(int x, int y) const { return box_->grab().toImage().pixelColor(x, y); }

    QWidget host_;
    TextEX* box_ = nullptr;
};

TEST_F(TextEXTest, ABoxLowerThan180TwipsIsMade290High)
{
    Make();
    struct Case {
        int asked;
        int got;
    };
    const Case cases[] {{10, 19}, {11, 19}, {12, 12}, {23, 23}};
    for (const Case& test : cases) {
        box_->resize(200, test.asked);
        EXPECT_EQ(box_->height(), test.got) << test.asked << " px asked";
        EXPECT_EQ(TextArea().geometry(), QRect(3, 3, 194, test.got - 6)) << "text area 90 twips smaller";
    }
}

// A host window builds its controls before it is shown; the raised height
// must still bring its own text area layout.
TEST(TextEXOnAHiddenWindow, ABoxRaisedTo290TwipsLaysOutItsTextAreaForTheRaisedHeight)
{
    struct Case {
        int asked;
        int got;
    };
    const Case cases[] {{10, 19}, {11, 19}, {12, 12}, {23, 23}};
    for (const Case& test : cases) {
        QWidget host;
        host.resize(300, 100);
        auto* box = new TextEX(TextEX::Settings {}, &host);
        box->resize(200, test.asked);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        EXPECT_EQ(box->height(), test.got) << test.asked << " px asked";
        EXPECT_EQ(box->findChild<QLineEdit*>(QStringLiteral("text"))->geometry(), QRect(3, 3, 194, test.got - 6))
            << test.asked << " px asked";
    }
}

TEST_F(TextEXTest, BorderWidthIsCappedAt5AndMovesTheTextAreaUntilTheNextResize)
{
    Make(Coloured());
    box_->resize(200, 30);
    struct Case {
        int asked;
        int width;
        int textLeft;
        int textWidth;
    };
    // The text area's left is 10 x width + 60 twips, its width the box's less three times that.
    const Case cases[] {{1, 1, 5, 186}, {3, 3, 6, 182}, {9, 5, 7, 178}};
    for (const Case& test : cases) {
        box_->setBorderWidth(test.asked);
        EXPECT_EQ(box_->BorderWidth(), test.width);
        EXPECT_EQ(TextArea().x(), test.textLeft);
        EXPECT_EQ(TextArea().width(), test.textWidth);
        EXPECT_EQ(PixelAt(test.width - 1, 15), Line) << "border width " << test.asked;
        EXPECT_EQ(PixelAt(test.width, 15), Fill) << "border width " << test.asked;
    }
    box_->resize(200, 31);
    EXPECT_EQ(TextArea().geometry(), QRect(3, 3, 194, 25));
}

TEST_F(TextEXTest, ABoxWithoutSettingsShowsText1InArial8OnTheButtonFace)
{
    Make();
    EXPECT_EQ(box_->Text(), QStringLiteral("Text1"));
    EXPECT_EQ(box_->FontName().toLower(), QStringLiteral("arial"));
    EXPECT_EQ(box_->FontSize(), 8);
    EXPECT_EQ(box_->BorderWidth(), 1);
    EXPECT_EQ(box_->BackColor(), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(TextArea().font().family().toLower(), QStringLiteral("arial")) << "the text area takes the font";
}

TEST_F(TextEXTest, BackColorFillsTextAreaAndFrameAndLineColorDrawsTheLine)
{
    Make(Coloured());
    box_->resize(120, 23);
    EXPECT_EQ(PixelAt(0, 0), Line);
    EXPECT_EQ(PixelAt(1, 1), Fill);
    EXPECT_EQ(TextArea().palette().color(QPalette::Base), Fill);
    box_->setLineColor(Qt::red);
    box_->setBackColor(Qt::white);
    EXPECT_EQ(PixelAt(0, 0), QColor(Qt::red));
    EXPECT_EQ(PixelAt(1, 1), QColor(Qt::white));
}

TEST_F(TextEXTest, ChangeClickAndDoubleClickComeFromTheTextArea)
{
    Make();
    box_->resize(120, 23);
    QSignalSpy change(box_, &TextEX::Change);
    QSignalSpy click(box_, &TextEX::Click);
    QSignalSpy doubleClick(box_, &TextEX::DblClick);
    box_->setText(QStringLiteral("clip"));
    QTest::mouseClick(&TextArea(), Qt::LeftButton);
    QTest::mouseDClick(&TextArea(), Qt::LeftButton);
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(click.count(), 1);
    EXPECT_EQ(doubleClick.count(), 1);
}

// The order of events the Windows text box gives: Click once the first press
// is released, DblClick on the second press, and no Click for the release
// that ends the double click; the next click is a Click again.
TEST_F(TextEXTest, ADoubleClickGivesClickThenDblClickAndNoSecondClick)
{
    Make();
    box_->resize(120, 23);
    std::string events;
    QObject::connect(box_, &TextEX::Click, [&] { events += "Click "; });
    QObject::connect(box_, &TextEX::DblClick, [&] { events += "DblClick "; });
    const QPoint inside = TextArea().rect().center();

    QTest::mousePress(&TextArea(), Qt::LeftButton, {}, inside);
    QTest::mouseRelease(&TextArea(), Qt::LeftButton, {}, inside);
    QTest::mouseDClick(&TextArea(), Qt::LeftButton, {}, inside);
    QTest::mouseRelease(&TextArea(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(events, "Click DblClick ");

    QTest::mouseClick(&TextArea(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(events, "Click DblClick Click ");
}

// The same through the window, as the platform delivers a double click:
// press, release, press, double click, release.
TEST_F(TextEXTest, ADoubleClickOnTheWindowGivesOneClickAndOneDblClick)
{
    Make();
    box_->resize(120, 23);
    QSignalSpy click(box_, &TextEX::Click);
    QSignalSpy doubleClick(box_, &TextEX::DblClick);
    const QPoint inside = TextArea().mapTo(&host_, TextArea().rect().center());
    QTest::mouseDClick(host_.windowHandle(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(doubleClick.count(), 1);
    EXPECT_EQ(click.count(), 1);
}

TEST_F(TextEXTest, SelectionIsRestoredFromTheSettings)
{
    TextEX::Settings settings;
    settings.Text = QStringLiteral("holiday_clip");
    settings.SelStart = 8;
    settings.SelLength = 4;
    Make(settings);
    EXPECT_EQ(box_->SelText(), QStringLiteral("clip"));
    EXPECT_EQ(box_->SelStart(), 8);
    box_->setSelText(QStringLiteral("film"));
    EXPECT_EQ(box_->Text(), QStringLiteral("holiday_film"));
}

// The box shows the keyboard focus of its text area by a line of at least
// two pixels in the highlight blue, and is read under its label's name.
TEST_F(TextEXTest, TheFocusedBoxShowsItAndIsReadUnderItsLabelsName)
{
    TextEX& box = Make(Coloured());
    box.setGeometry(10, 10, 200, 23);
    box.setAccessibleLabel(QStringLiteral("File name"));
    QLineEdit other(&host_);
    other.move(10, 60);
    other.show();
    host_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
    other.setFocus();
    EXPECT_EQ(PixelAt(0, 10), Line);
    EXPECT_EQ(PixelAt(1, 10), Fill);

    box.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TextArea().hasFocus()) << "the box gives the focus to its text area";
    const QColor highlight = PixelAt(0, 10);
    EXPECT_NE(highlight, Line);
    EXPECT_EQ(PixelAt(1, 10), highlight) << "two pixels wide";
    EXPECT_EQ(PixelAt(2, 10), Fill);

    other.setFocus();
    EXPECT_EQ(PixelAt(0, 10), Line);
    EXPECT_EQ(PixelAt(1, 10), Fill);

    for (QWidget* part : std::initializer_list<QWidget*> {&box, &TextArea()})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(part)->text(QAccessible::Name), QStringLiteral("File name"));
}

} // namespace
