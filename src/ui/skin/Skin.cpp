/*
 * Turns each Skin::Button into its pictures. ButtonSet picks the page, window, command or text
 * painter and passes the SkinMetrics size, glyph and caption. The remaining functions forward to
 * the background and picture painters. Every call paints anew at the ratio it is given; nothing is
 * cached here.
 */
#include "ui/skin/Skin.h"

#include "ui/skin/ComboArrowArt.h"
#include "ui/skin/CommandButtonArt.h"
#include "ui/skin/GuideArt.h"
#include "ui/skin/JobBackgroundArt.h"
#include "ui/skin/MainBackgroundArt.h"
#include "ui/skin/PageButtonArt.h"
#include "ui/skin/SkinMetrics.h"
#include "ui/skin/TextButtonArt.h"
#include "ui/skin/WindowButtonArt.h"

namespace Skin {

// Returns a fixed name for each button. The switch covers every enumerator; the final empty string
// is reached only for a value outside the enum.
const char* ButtonName(Button button)
{
    switch (button) {
    case Button::Guide:
        return "Guide";
    case Button::Download:
        return "Download";
    case Button::About:
        return "About";
    case Button::Home:
        return "Home";
    case Button::Minimise:
        return "Minimise";
    case Button::Close:
        return "Close";
    case Button::ListStart:
        return "List Start";
    case Button::ListStop:
        return "List Stop";
    case Button::ListDelete:
        return "List Delete";
    case Button::ListLocation:
        return "List Location";
    case Button::Browse:
        return "Browse";
    case Button::JobStart:
        return "Job Start";
    case Button::JobCancel:
        return "Job Cancel";
    }
    return "";
}

// Only the Guide page button uses PageButtonGuide (78 wide); the other three page buttons use
// PageButton (80 wide).
ButtonPictures ButtonSet(Button button, qreal devicePixelRatio)
{
    using namespace SkinMetrics;
    const qreal dpr = devicePixelRatio;
    switch (button) {
    case Button::Guide:
        return PageButtonPictures(PageButtonGuide, Glyph::Guide, QStringLiteral("Guide"), dpr);
    case Button::Download:
        return PageButtonPictures(PageButton, Glyph::Download, QStringLiteral("Download"), dpr);
    case Button::About:
        return PageButtonPictures(PageButton, Glyph::About, QStringLiteral("About"), dpr);
    case Button::Home:
        return PageButtonPictures(PageButton, Glyph::Home, QStringLiteral("Home"), dpr);
    case Button::Minimise:
        return WindowButtonPictures(WindowButton, Glyph::Minimise, dpr);
    case Button::Close:
        return WindowButtonPictures(WindowButton, Glyph::Close, dpr);
    case Button::ListStart:
        // Each list command has its own width from SkinMetrics. ListLocation is captioned Folder
        // and shows the Folder glyph.
        return CommandButtonPictures(ListStartButton, Glyph::Play, QStringLiteral("Start"), dpr);
    case Button::ListStop:
        return CommandButtonPictures(ListStopButton, Glyph::Stop, QStringLiteral("Stop"), dpr);
    case Button::ListDelete:
        return CommandButtonPictures(ListDeleteButton, Glyph::Delete, QStringLiteral("Delete"), dpr);
    case Button::ListLocation:
        return CommandButtonPictures(ListLocationButton, Glyph::Folder, QStringLiteral("Folder"), dpr);
    case Button::Browse:
        // JobStart is the only Primary text button; Browse and Cancel share the Secondary look.
        return TextButtonPictures(BrowseButton, TextButtonKind::Secondary, QStringLiteral("Browse…"), dpr);
    case Button::JobStart:
        return TextButtonPictures(JobStartButton, TextButtonKind::Primary, QStringLiteral("Start"), dpr);
    case Button::JobCancel:
        return TextButtonPictures(JobCancelButton, TextButtonKind::Secondary, QStringLiteral("Cancel"), dpr);
    }
    // Reached only for a value outside the enum; it returns default-constructed ButtonPictures.
    return {};
}

// ComboArrow, MainBackground, JobBackground and Guide only forward to their painters, keeping
// those painters behind the one Skin namespace.
ButtonPictures ComboArrow(qreal devicePixelRatio)
{
    return ComboArrowPictures(devicePixelRatio);
}

QPixmap MainBackground(qreal devicePixelRatio)
{
    return MainBackgroundPicture(devicePixelRatio);
}

QPixmap JobBackground(qreal devicePixelRatio)
{
    return JobBackgroundPicture(devicePixelRatio);
}

QPixmap Guide(qreal devicePixelRatio)
{
    return GuidePicture(devicePixelRatio);
}

} // namespace Skin
