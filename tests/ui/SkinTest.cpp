/*
 * Checks, at device pixel ratios 1 and 2, that each skin button's four state pictures and the
 * combo arrow have the logical size their window lays them out at, are painted at the screen's
 * density and differ from one another. It also checks that the three window backgrounds have their
 * windows' sizes and are opaque. Expected sizes come from the ButtonSizes table and from Twips,
 * which turns layout twips into pixels.
 */
#include "ui/skin/Skin.h"

#include <QImage>

#include <gtest/gtest.h>

#include <map>

namespace {

// The sizes the windows lay the pictures out at, in twips as the windows'
// layouts give them: a picture of any other size would shift its window.
QSize Twips(int width, int height)
{
    // Integer division at 15 twips per pixel, so Twips(1170, 1035) gives 78 x 69 and Twips(330,
    // 315) gives 22 x 21.
    return {width / 15, height / 15};
}

// Every button in Skin::AllButtons needs an entry here, since at() throws for a missing one. The
// last three are given directly in pixels.
const std::map<Skin::Button, QSize> ButtonSizes {
    {Skin::Button::Guide, Twips(1170, 1035)},      {Skin::Button::Download, Twips(1200, 1035)},
    {Skin::Button::About, Twips(1200, 1035)},      {Skin::Button::Home, Twips(1200, 1035)},
    {Skin::Button::Minimise, Twips(330, 315)},     {Skin::Button::Close, Twips(330, 315)},
    {Skin::Button::ListStart, Twips(765, 840)},    {Skin::Button::ListStop, Twips(780, 840)},
    {Skin::Button::ListDelete, Twips(705, 840)},   {Skin::Button::ListLocation, Twips(765, 840)},
    {Skin::Button::Browse, {98, 33}},              {Skin::Button::JobStart, {96, 35}},
    {Skin::Button::JobCancel, {97, 35}},
};

void ExpectSized(const QPixmap& picture, QSize size, qreal ratio, const std::string& what)
{
    // An ASSERT inside a helper returns only from the helper, so a null picture skips its size
    // checks and the test goes on.
    ASSERT_FALSE(picture.isNull()) << what;
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), size) << what;
    // The device pixel size is the logical size scaled by the ratio: at ratio 2 a 78 x 69 button
    // must be 156 x 138.
    EXPECT_EQ(picture.size(), size * ratio) << what << ": painted at the screen's density";
}

// Each state must look different, or the user cannot tell them apart.
void ExpectDistinctStates(const ButtonPictures& pictures, const std::string& what)
{
    const QImage states[] {pictures.Normal.toImage(), pictures.Hover.toImage(), pictures.Down.toImage(),
                           pictures.Disabled.toImage()};
    // Compares each of the six pairs of the four states once.
    for (int first = 0; first < 4; ++first)
        for (int second = first + 1; second < 4; ++second)
            EXPECT_NE(states[first], states[second]) << what << ": states " << first << " and " << second;
}

class SkinAtRatio : public testing::TestWithParam<qreal> {};

TEST_P(SkinAtRatio, EveryButtonHasFourDistinctPicturesOfItsPlaceSize)
{
    const qreal ratio = GetParam();
    for (const Skin::Button button : Skin::AllButtons) {
        const std::string what = Skin::ButtonName(button);
        const ButtonPictures pictures = Skin::ButtonSet(button, ratio);
        for (const QPixmap* picture : {&pictures.Normal, &pictures.Hover, &pictures.Down, &pictures.Disabled})
            ExpectSized(*picture, ButtonSizes.at(button), ratio, what);
        ExpectDistinctStates(pictures, what);
    }
    const ButtonPictures arrows = Skin::ComboArrow(ratio);
    // Only the Normal arrow's size is checked.
    ExpectSized(arrows.Normal, {18, 19}, ratio, "combo arrow");
    ExpectDistinctStates(arrows, "combo arrow");
}

TEST_P(SkinAtRatio, WindowPicturesFillTheirWindows)
{
    const qreal ratio = GetParam();
    ExpectSized(Skin::MainBackground(ratio), Twips(9000, 6000), ratio, "main window");
    ExpectSized(Skin::JobBackground(ratio), {445, 250}, ratio, "job window");
    ExpectSized(Skin::Guide(ratio), Twips(8970, 4635), ratio, "guide picture");
    for (const QPixmap& face : {Skin::MainBackground(ratio), Skin::JobBackground(ratio), Skin::Guide(ratio)}) {
        const QImage image = face.toImage();
        // Samples only the top-left corner, the bottom-right corner and the centre.
        for (const QPoint at : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1), image.rect().center()})
            EXPECT_EQ(image.pixelColor(at).alpha(), 255) << "a window's face is opaque";
    }
}

INSTANTIATE_TEST_SUITE_P(Density, SkinAtRatio, testing::Values(1.0, 2.0));

} // namespace
