/*
 * Exercises the skinned header that replaces a QTreeWidget's plain QHeaderView: MakeListHeaderSkin
 * builds the strip image, SkinListHeader and the text-colour setters store the look, and
 * HookListHeader swaps in a SkinnedHeader that UnhookListHeader takes back out. The fixture builds
 * a shown window with the main window's six columns; Skin must run before Header(), which throws
 * while the plain header is on. Settle waits for pending repaints through a sentinel widget,
 * PaintsOf counts the header's paints around one action, and Render grabs the header as RGB pixels
 * for the colour and text-position checks.
 */
#include "ui/header/HeaderTextFit.h"
#include "ui/header/ListHeaderSkin.h"
#include "ui/header/ModifyListView.h"
#include "ui/header/SkinnedHeader.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// The colours the main window skins its list with.
constexpr uint32_t Mist = 16116707;
// The header test reads this back as the normal text colour Rgb(0, 144, 212), and HotRed below as
// Rgb(255, 0, 0).
constexpr uint32_t HeaderBlue = 13930496;
constexpr uint32_t HotRed = 255;

// Three skin colours that tell the looks apart: background, hot fill, pressed
// fill. Red text blends alike into the last two.
constexpr uint32_t SkinGrey = 0xA0A0A0;
// The pressed-look test reads this back as the fill Rgb(0, 200, 0), and SkinBlue as Rgb(0, 0,
// 200).
constexpr uint32_t SkinGreen = 0x00C800;
constexpr uint32_t SkinBlue = 0xC80000;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the paint reach the widget; the filter only counts.
        return false;
    }
};

// A shown window with the download list as the main window builds it: six
// columns with their texts and widths, no rows needed.
class ModifyListViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        window_.resize(1240, 320);
        window_.move(0, 0);
        list_ = new QTreeWidget(&window_);
        list_->setGeometry(20, 40, 1200, 260);
        list_->setRootIsDecorated(false);
        // The trailing blanks after Name and Status are part of the texts and count toward their
        // width when they are fitted.
        list_->setHeaderLabels({QStringLiteral("Name") + QString(15, QLatin1Char(' ')),
                                QStringLiteral("Status") + QString(40, QLatin1Char(' ')), QStringLiteral("Path"),
                                QStringLiteral("URL"), QStringLiteral("OrignalName"), QStringLiteral("ConvertType")});
        // These widths add up to 1990 pixels, more than the list's 1200, so the last columns lie
        // beyond the visible header.
        const int widths[] {170, 220, 400, 400, 400, 400};
        for (int column = 0; column < 6; ++column)
            list_->setColumnWidth(column, widths[column]);
        sentinel_ = new QWidget(&window_);
        // Sits in the window's bottom-right corner, outside the list, so repainting it adds
        // nothing to the header's paint counts.
        sentinel_->setGeometry(1236, 316, 2, 2);
        sentinel_->installEventFilter(&sentinelPaints_);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // Every test starts with the pointer at (5, 5), outside the list, so no column begins hot.
        ParkPointer();
    }

    // Skins, colours the texts and only then hooks, then waits for the repaint; with the defaults
    // all three skin colours are the program's Mist and the height is 20.
    void Skin(uint32_t a = Mist, uint32_t b = Mist, uint32_t c = Mist)
    {
        SkinListHeader(*list_, a, b, c, 20);
        SetHeaderTextColor(*list_, HeaderBlue);
        SetHeaderHotTextColor(*list_, HotRed);
        HookListHeader(*list_);
        Settle();
    }

    // Throws instead of asserting because gtest's ASSERT macros need a void function; the
    // exception fails the running test.
    SkinnedHeader& Header() const
    {
        auto* header = qobject_cast<SkinnedHeader*>(list_->header());
        if (header == nullptr)
            throw std::logic_error("the list wears no skinned header");
        return *header;
    }

    // Positions are in the header viewport's coordinates, so they follow horizontal scrolling;
    // Right is one past the column's last pixel.
    int Left(int column) const { return list_->header()->sectionViewportPosition(column); }
    int Right(int column) const { return Left(column) + list_->header()->sectionSize(column); }

    // Moves the pointer (no button held) to x pixels into a header column.
    void PointAt(int column, int x)
    {
        // y 10 is the middle of the 20-pixel header.
        QTest::mouseMove(list_->header()->viewport(), QPoint(Left(column) + x, 10));
    }
    // (300, 120) lies in the rows' viewport, well below the header.
    void PointAtRows() { QTest::mouseMove(list_->viewport(), QPoint(300, 120)); }
    void ParkPointer() { QTest::mouseMove(&window_, QPoint(5, 5)); }

    // Lets pending repaints happen. The window repaints everything marked
    // for repainting in one pass: once a sentinel widget of its own, marked
    // now, has been painted, so has everything marked before it.
    void Settle()
    {
        const int before = sentinelPaints_.paints;
        sentinel_->update();
        // A missing repaint fails the check after 5 s but lets the test go on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sentinelPaints_.paints > before; }, 5000)) << "the window did not repaint";
    }

    // The header's paint events caused by action.
    int PaintsOf(const std::function<void()>& action)
    {
        PaintCounter counter;
        Header().viewport()->installEventFilter(&counter);
        // Settles before counting so repaints still pending from earlier steps are not charged to
        // action.
        Settle();
        counter.paints = 0;
        action();
        Settle();
        // Removed before returning, since counter is a local destroyed then.
        Header().viewport()->removeEventFilter(&counter);
        return counter.paints;
    }

    // Converted to RGB32 so every pixel read back is opaque and compares equal to plain Rgb
    // colours.
    QImage Render() const { return Header().grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Separators and the top row of normal columns are expected in this colour.
    QColor ButtonFace() const { return list_->palette().color(QPalette::Button); }

    // Counts the sentinel's paints; made before the window, gone after it.
    PaintCounter sentinelPaints_;
    QWidget window_;
    QTreeWidget* list_ = nullptr;
    QWidget* sentinel_ = nullptr;
};

QColor Rgb(int red, int green, int blue)
{
    return QColor(red, green, blue);
}

// The bounding box of the pixels in a column's text area that are clearly
// of the text's colour rather than the skin's.
QRect TextPixels(const QImage& image, int left, int right, const std::function<bool(QColor)>& isText)
{
    // Starts null; each matching pixel is united into it, so it stays empty when no pixel matches.
    QRect box;
    // x stops at the image's width, since a column's Right can lie beyond the grabbed header.
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < std::min(right, image.width()); ++x)
            if (isText(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool Reddish(QColor colour)
{
    // HotRed text Rgb(255, 0, 0) passes; the grey, green and blue fills fail, as does Mist on its
    // green of 235.
    return colour.red() > 150 && colour.green() < 120 && colour.blue() < 120;
}

bool Bluish(QColor colour)
{
    // The normal text colour Rgb(0, 144, 212) passes all three limits; Mist fails on its red of
    // 227.
    return colour.blue() > 150 && colour.red() < 120 && colour.green() < 200;
}

TEST(ListHeaderSkin, BoxesOverTheButtonFaceCutAtTheStripsSize)
{
    const QColor a = Rgb(200, 0, 0);
    const QColor b = Rgb(0, 200, 0);
    const QColor c = Rgb(0, 0, 200);
    const QColor face = Rgb(240, 240, 240);
    const QImage skin = MakeListHeaderSkin(a, b, c, 20, face);
    ASSERT_EQ(skin.size(), QSize(20, 20));
    struct Pixel {
        int x;
        int y;
        QColor colour;
    };
    // In a 20-pixel strip, x 0 is the face, a fills x 1 to 3 from row 1 down, b fills x 4 to 6 and
    // c x 7 to 9 from row 0, and from x 10 on all is the face.
    const Pixel pixels[] {
        {0, 0, face}, {0, 10, face}, {0, 19, face}, // left separator of a normal column
        {1, 0, face}, {2, 0, face},  {3, 0, face},  // the first box starts one row down
        {1, 1, a},    {2, 10, a},    {3, 19, a},    {4, 0, b},  {5, 10, b}, {6, 19, b},
        {7, 0, c},    {8, 10, c},    {9, 19, c},    {10, 0, face}, {10, 19, face}, {19, 19, face},
    };
    for (const Pixel& pixel : pixels)
        EXPECT_EQ(skin.pixelColor(pixel.x, pixel.y), pixel.colour) << pixel.x << "," << pixel.y;
    // A size of 0 gives no image.
    EXPECT_TRUE(MakeListHeaderSkin(a, b, c, 0, face).isNull());
}

TEST_F(ModifyListViewTest, TheProgramsValuesGiveATwentyPixelHeaderInItsColours)
{
    QHeaderView* plain = list_->header();
    Skin();
    SkinnedHeader& header = Header();
    // Hooking puts a new header object in place of the plain one.
    EXPECT_NE(&header, plain);
    EXPECT_EQ(header.SkinHeight(), 20);
    EXPECT_EQ(header.height(), 20);
    EXPECT_EQ(list_->viewport()->geometry().top(), header.geometry().bottom() + 1) << "rows start below the header";
    // Pixel (4, 0) falls in the second box, here the Mist colour.
    EXPECT_EQ(header.Skin().pixelColor(4, 0), Rgb(227, 235, 245));
    EXPECT_EQ(header.TextNormalColor(), Rgb(0, 144, 212));
    EXPECT_EQ(header.TextResalteColor(), Rgb(255, 0, 0));
    // Both start at their resting values, -1 and 0, while the pointer is parked and no button is
    // held.
    EXPECT_EQ(header.Indice(), -1);
    EXPECT_EQ(header.MouseDownd(), 0);
    EXPECT_TRUE(header.isVisible());
    // The skinned header takes over every column's width from the plain one.
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(header.sectionSize(column), plain->sectionSize(column)) << "column " << column;

    // Re-skins the already hooked list at 30 pixels, without hooking again.
    SkinListHeader(*list_, Mist, Mist, Mist, 30);
    Settle();
    EXPECT_EQ(header.height(), 30) << "the header follows a new skin's height";
    EXPECT_EQ(list_->viewport()->geometry().top(), header.geometry().bottom() + 1);
}

TEST_F(ModifyListViewTest, HotColumnFollowsThePointerWithOneRepaintPerChangeOfColumn)
{
    Skin();
    struct Step {
        const char* what;
        std::function<void()> move;
        int indice;
        int paints;
    };
    // A step expects one repaint only when the hot column changes, also when the pointer enters or
    // leaves the header, and none for moves within one column.
    const Step steps[] {
        {"into Name", [this] { PointAt(0, 10); }, 0, 1},
        {"along Name", [this] { PointAt(0, 60); }, 0, 0},
        {"further along Name", [this] { PointAt(0, 150); }, 0, 0},
        {"into Status", [this] { PointAt(1, 10); }, 1, 1},
        {"along Status", [this] { PointAt(1, 120); }, 1, 0},
        {"into Path", [this] { PointAt(2, 20); }, 2, 1},
        {"back to Status", [this] { PointAt(1, 200); }, 1, 1},
        {"down onto the rows", [this] { PointAtRows(); }, -1, 1},
        {"about the rows", [this] { QTest::mouseMove(list_->viewport(), QPoint(200, 80)); }, -1, 0},
        {"back into Name", [this] { PointAt(0, 30); }, 0, 1},
        {"off the list", [this] { ParkPointer(); }, -1, 1},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(PaintsOf(step.move), step.paints) << step.what;
        EXPECT_EQ(Header().Indice(), step.indice) << step.what;
    }
}

TEST_F(ModifyListViewTest, HeldLeftButtonShowsThePressedLookUntilReleased)
{
    Skin(SkinGrey, SkinGreen, SkinBlue);
    // Samples the middle of the column two rows above the header's bottom.
    const auto fillOf = [this](int column) { return Render().pixelColor((Left(column) + Right(column)) / 2, 18); };
    const QColor grey = Rgb(160, 160, 160);
    const QColor green = Rgb(0, 200, 0);
    const QColor blue = Rgb(0, 0, 200);
    EXPECT_EQ(fillOf(1), grey) << "no column is hot yet";

    PointAt(1, 100);
    Settle();
    EXPECT_EQ(fillOf(1), green) << "hot";
    EXPECT_EQ(fillOf(0), grey);
    // Bounding box of the red text while the column is hot, to compare with the pressed text.
    const QRect hotText = TextPixels(Render(), Left(1), Right(1), Reddish);

    // The same point the pointer rests on, so column 1 stays hot while pressed.
    const QPoint at(Left(1) + 100, 10);
    EXPECT_EQ(PaintsOf([&] { QTest::mousePress(Header().viewport(), Qt::LeftButton, {}, at); }), 1);
    EXPECT_EQ(Header().MouseDownd(), 1);
    EXPECT_EQ(fillOf(1), blue) << "pressed";
    EXPECT_EQ(fillOf(0), grey);
    const QRect pressedText = TextPixels(Render(), Left(1), Right(1), Reddish);
    ASSERT_FALSE(hotText.isEmpty());
    EXPECT_EQ(pressedText, hotText.translated(1, 1)) << "the pressed text sits one pixel right and down";

    // Releasing also costs one repaint and brings back the hot fill, with column 1 still hot.
    EXPECT_EQ(PaintsOf([&] { QTest::mouseRelease(Header().viewport(), Qt::LeftButton, {}, at); }), 1);
    EXPECT_EQ(Header().MouseDownd(), 0);
    EXPECT_EQ(fillOf(1), green) << "hot again once released";
    EXPECT_EQ(Header().Indice(), 1);
}

TEST_F(ModifyListViewTest, EqualSkinColoursGiveNormalColumnsAButtonFaceSeparatorAndTheHotColumnNone)
{
    Skin();
    PointAt(1, 100);
    Settle();
    const QImage image = Render();
    const QColor mist = Rgb(227, 235, 245);
    // Without this the separator checks below could not tell the face from Mist.
    ASSERT_NE(ButtonFace(), mist);
    // Row 0 is left out here; the loop after this one checks it separately.
    for (int y = 1; y < 20; ++y) {
        for (const int column : {0, 2, 3}) {
            EXPECT_EQ(image.pixelColor(Left(column), y), ButtonFace()) << "column " << column << " row " << y;
            EXPECT_EQ(image.pixelColor(Left(column) + 1, y), mist) << "column " << column << " row " << y;
            EXPECT_EQ(image.pixelColor(Right(column) - 1, y), mist) << "column " << column << " row " << y;
        }
        // The hot column shows Mist at both its edges: no separator.
        EXPECT_EQ(image.pixelColor(Left(1), y), mist) << "hot column, row " << y;
        EXPECT_EQ(image.pixelColor(Right(1) - 1, y), mist) << "hot column, row " << y;
    }
    for (int x = 0; x < Left(1); ++x)
        EXPECT_EQ(image.pixelColor(x, 0), ButtonFace()) << "the top row of a normal column, x " << x;
}

TEST_F(ModifyListViewTest, TextsSitByTheirAlignmentAndTooWideOnesEndInDotsOrVanish)
{
    Skin();
    const QFontMetrics metrics(HeaderTextFont());
    const auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    // A Status column just too narrow for one more letter once five pixels
    // are kept free.
    const QString status = list_->headerItem()->text(1);
    // Widens from 40 pixels until keeping five pixels free first changes the fitted text from what
    // the full width gives; 400 ends the search.
    int narrow = 40;
    while (narrow < 400 && FitHeaderText(status, narrow - 5, width) == FitHeaderText(status, narrow, width))
        ++narrow;
    const QString cut = FitHeaderText(status, narrow - 5, width);
    ASSERT_TRUE(cut.endsWith(QStringLiteral("..."))) << cut.toStdString();
    // More than the three dots, so at least one letter of Status stays.
    ASSERT_GT(cut.size(), 3) << "the column leaves room for some of the text";

    // Lets column 2 shrink to 8 pixels, which leaves 3 after the 5-pixel margin: too little for
    // any of Path, as the last check confirms.
    list_->header()->setMinimumSectionSize(1);
    const int widths[] {170, narrow, 8, 150, 200};
    for (int column = 0; column < 5; ++column)
        list_->setColumnWidth(column, widths[column]);
    list_->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    list_->headerItem()->setTextAlignment(4, Qt::AlignHCenter | Qt::AlignVCenter);
    Settle();
    const QImage image = Render();
    struct Column {
        int column;
        QString shown;
        int x; // where the text starts, trailing blanks included in its width
    };
    const QString name = list_->headerItem()->text(0);
    // Expected starts: left-aligned texts 5 pixels in from the left edge, right-aligned ones
    // ending 5 pixels short of the right edge, centred ones half their width left of the column's
    // middle, e.g. a 90-pixel text in the 200-pixel column starts at Left(4) + 55.
    const Column columns[] {
        {0, name, Left(0) + 5},
        {1, cut, Left(1) + 5},
        {3, QStringLiteral("URL"), Right(3) - width(QStringLiteral("URL")) - 5},
        {4, QStringLiteral("OrignalName"),
         static_cast<int>(std::lround(Left(4) + 200 / 2.0 - width(QStringLiteral("OrignalName")) / 2.0))},
    };
    for (const Column& column : columns) {
        const QRect text = TextPixels(image, Left(column.column), Right(column.column), Bluish);
        ASSERT_FALSE(text.isEmpty()) << "column " << column.column;
        // Trailing blanks draw nothing, so the ink ends at the trimmed width; the tolerances below
        // allow for glyph edges.
        const int end = column.x + width(column.shown.trimmed());
        EXPECT_GE(text.left(), column.x) << "column " << column.column;
        EXPECT_LE(text.left(), column.x + 2) << "column " << column.column;
        EXPECT_LE(text.right(), end) << "column " << column.column;
        EXPECT_GE(text.right(), end - 3) << "column " << column.column;
        // Vertically centred in the 20-pixel header: with a 15-pixel line height, lround(10 - 7.5)
        // gives 3.
        const int top = static_cast<int>(std::lround(20 / 2.0 - metrics.height() / 2.0));
        EXPECT_GE(text.top(), top) << "column " << column.column;
        EXPECT_LT(text.bottom(), top + metrics.height()) << "column " << column.column;
    }
    EXPECT_TRUE(TextPixels(image, Left(2), Right(2), Bluish).isEmpty()) << "no room for one letter and dots";
    EXPECT_EQ(FitHeaderText(QStringLiteral("Path"), 8 - 5, width), QString());
}

TEST_F(ModifyListViewTest, UnhookPutsThePlainHeaderBackWithTheColumnsAsTheyAreNow)
{
    QHeaderView* plain = list_->header();
    const int plainHeight = plain->height();
    // Needed so that restoring the plain header's height shows as a change back.
    ASSERT_NE(plainHeight, 20);
    Skin();
    EXPECT_FALSE(plain->isVisible());
    // Changes made while skinned must carry over to the plain header on unhook.
    list_->setColumnWidth(3, 77);
    list_->setColumnHidden(4, true);
    PointAt(0, 10);
    ASSERT_EQ(Header().Indice(), 0);

    UnhookListHeader(*list_);
    Settle();
    ASSERT_EQ(list_->header(), plain);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_EQ(plain->height(), plainHeight);
    EXPECT_EQ(list_->viewport()->geometry().top(), plain->geometry().bottom() + 1);
    EXPECT_EQ(plain->sectionSize(0), 170);
    EXPECT_EQ(plain->sectionSize(3), 77);
    EXPECT_TRUE(plain->isSectionHidden(4));
    EXPECT_EQ(list_->columnWidth(3), 77);

    UnhookListHeader(*list_);
    EXPECT_EQ(list_->header(), plain) << "a second unhook changes nothing";

    ParkPointer();
    HookListHeader(*list_);
    Settle();
    EXPECT_EQ(Header().height(), 20) << "the skin can go on again";
    EXPECT_EQ(Header().sectionSize(3), 77);
    EXPECT_EQ(Header().Indice(), -1) << "no column stays hot from before";
}

TEST_F(ModifyListViewTest, HeaderKeepsItsVisibilityThroughHookAndUnhook)
{
    list_->setHeaderHidden(true);
    Skin();
    EXPECT_TRUE(list_->isHeaderHidden());
    // With the header hidden, the rows start right after the list's frame.
    EXPECT_EQ(list_->viewport()->geometry().top(), list_->frameWidth()) << "no room kept for a hidden header";
    UnhookListHeader(*list_);
    EXPECT_TRUE(list_->isHeaderHidden());
}

// Hooks before the list has ever been shown, unlike the fixture.
TEST(ModifyListView, ListHookedBeforeItIsShownShowsTheSkinnedHeader)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Status")});
    SkinListHeader(list, Mist, Mist, Mist, 20);
    HookListHeader(list);
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_TRUE(list.header()->isVisible());
    EXPECT_EQ(list.header()->height(), 20);
}

TEST_F(ModifyListViewTest, EdgesStaySharpAtTwiceThePixelDensity)
{
    Skin();
    // A twice-sized image at device pixel ratio 2, so render draws in logical coordinates onto
    // twice the pixels.
    QImage image(Header().size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    Header().render(&image);
    const QColor mist = Rgb(227, 235, 245);
    // Column 2's separator in device pixels; it must be exactly two pixels wide, with Mist on
    // either side.
    const int separator = Left(2) * 2;
    for (int y = 2; y < 40; ++y) {
        EXPECT_EQ(image.pixelColor(separator - 1, y), mist) << "row " << y;
        EXPECT_EQ(image.pixelColor(separator, y), ButtonFace()) << "row " << y;
        EXPECT_EQ(image.pixelColor(separator + 1, y), ButtonFace()) << "row " << y;
        EXPECT_EQ(image.pixelColor(separator + 2, y), mist) << "row " << y;
    }
    EXPECT_EQ(image.pixelColor(separator + 20, 1), ButtonFace()) << "the top row is two device pixels high";
    EXPECT_EQ(image.pixelColor(separator + 20, 2), mist);
}

} // namespace
