/*
 * Builds a mock main window on the skin's main background for one of three pages. The four page
 * buttons, minimise and close are placed through PlaceOf; the current page's button is driven
 * checked and Home hovered. Then the page's own content is added. The download page gets a painted
 * ListSketch and four list buttons, the About page a borderless transparent FrameEX holding text
 * labels, and the guide page the guide picture with a link label. Every child is parented to the
 * window, so the returned pointer owns them all.
 */
#include "MainWindowMock.h"

#include "ButtonStates.h"
#include "SkinPlaces.h"

#include "ui/controls/FrameEX.h"
#include "ui/controls/PictureButton.h"
#include "ui/controls/WindowLabel.h"
#include "ui/skin/SkinPalette.h"
#include "version/Version.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace {

// Text positions of the About page, within its frame.
struct AboutLabel {
    // Placed relative to the About frame, not the window.
    QString text;
    QRect place;
    // Picks the palette's Highlight colour instead of Cornflower, and is passed as Tahoma's second
    // argument.
    bool link;
    bool bold;
};

// The labels sit in two columns, at x 120 and 304; the question and link pairs share the rows at y
// 120 and 160.
const AboutLabel AboutLabels[] {
    {QStringLiteral("Strandle"), {192, 8, 129, 25}, false, true},
    {QStringLiteral("Version ") + QLatin1String(Strandle::Version), {120, 48, 249, 25}, false, false},
    {QStringLiteral("Do you have any questions?"), {120, 120, 169, 25}, false, false},
    {QStringLiteral("Please read the FAQ >>"), {304, 120, 169, 25}, true, false},
    {QStringLiteral("Support and Feedback?"), {120, 160, 169, 25}, false, false},
    {QStringLiteral("Please Contact Us >>"), {304, 160, 129, 25}, true, false},
};

// A stand-in for the download list: its skinned header and two rows.
class ListSketch : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A 20-pixel header band carries the four titles. Two 19-pixel rows follow from y 22 and fill
    // only the first three columns, so URL stays empty.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(QRect(0, 0, width(), 20), SkinPalette::Mist);
        painter.setFont(Tahoma());
        painter.setPen(SkinPalette::Azure);
        const int columns[] {6, 150, 330, 470};
        const char* titles[] {"Name", "Status", "Path", "URL"};
        for (int index = 0; index < 4; ++index)
            painter.drawText(QRect(columns[index], 0, 140, 20), Qt::AlignLeft | Qt::AlignVCenter,
                             QLatin1String(titles[index]));
        const char* rows[][3] {{"holiday_clip", "Finished!  12.34MB", "/home/me/Download/"},
                               {"night_drive", "Downloading 3.10MB(45%)", "/home/me/Download/"}};
        painter.setPen(SkinPalette::Ink);
        // Row r starts at 22 + r * 19: the rows begin at y 22 and 41.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column)
                painter.drawText(QRect(columns[column], 22 + row * 19, 170, 19), Qt::AlignLeft | Qt::AlignVCenter,
                                 QLatin1String(rows[row][column]));
        // The frame's border bars, in the border blue.
        painter.fillRect(QRect(0, 0, width(), 1), SkinPalette::BorderBlue);
        // The bars are painted last, so they lie over the header band and any text that reaches
        // the edges.
        painter.fillRect(QRect(0, height() - 1, width(), 1), SkinPalette::BorderBlue);
        painter.fillRect(QRect(0, 0, 1, height()), SkinPalette::BorderBlue);
        painter.fillRect(QRect(width() - 1, 0, 1, height()), SkinPalette::BorderBlue);
    }
};

// The button is parented to the window. The pointer is returned only so that callers can drive its
// state.
PictureButton* Button(QWidget* window, Skin::Button which, qreal dpr)
{
    auto* button = new PictureButton(Skin::ButtonSet(which, dpr), window);
    button->move(PlaceOf(which).position);
    return button;
}

void AddDownloadPage(QWidget* window, qreal dpr)
{
    auto* list = new ListSketch(window);
    // The list fills 560 by 230 pixels, starting below the list buttons, which sit at y 92.
    list->setGeometry(21, 150, 560, 230);
    // Of the four list buttons, start shows hover and location shows disabled. Stop and delete
    // keep their default look.
    DriveInto(*Button(window, Skin::Button::ListStart, dpr), ShownState::Hover);
    Button(window, Skin::Button::ListStop, dpr);
    Button(window, Skin::Button::ListDelete, dpr);
    DriveInto(*Button(window, Skin::Button::ListLocation, dpr), ShownState::Disabled);
}

void AddAboutPage(QWidget* window)
{
    FrameEX::Settings settings;
    settings.BorderLess = true;
    settings.TransParent = true;
    auto* frame = new FrameEX(settings, window);
    frame->setGeometry(16, 120, 577, 265);
    // The link colour is read from the application palette when the page is built, so it follows
    // the platform palette in use.
    const QColor link = QApplication::palette().color(QPalette::Highlight);
    for (const AboutLabel& label : AboutLabels)
        WindowLabel(frame, label.text, label.place, label.link ? link : SkinPalette::Cornflower,
              Tahoma(label.bold, label.link));
}

void AddGuidePage(QWidget* window, qreal dpr)
{
    auto* guide = new QLabel(window);
    guide->setPixmap(Skin::Guide(dpr));
    // The size comes from deviceIndependentSize, so the label matches the picture in logical
    // pixels at any ratio. At a ratio of 2, a 600-pixel-wide pixmap gives a 300-pixel label.
    guide->setGeometry(QRect(QPoint(1, 90), guide->pixmap().deviceIndependentSize().toSize()));
    WindowLabel(window, QStringLiteral("View full tutorial>>  "), {450, 352, 113, 17},
          QApplication::palette().color(QPalette::Highlight), Tahoma(false, true));
}

} // namespace

std::unique_ptr<PictureWindow> MainWindowMock(MainPage page, qreal devicePixelRatio)
{
    auto window = std::make_unique<PictureWindow>(Skin::MainBackground(devicePixelRatio));
    // No MainPage value makes Home current, so Home always gets the hover look.
    const Skin::Button pages[] {Skin::Button::Guide, Skin::Button::Download, Skin::Button::About, Skin::Button::Home};
    for (const Skin::Button which : pages) {
        PictureButton* button = Button(window.get(), which, devicePixelRatio);
        const bool current = (which == Skin::Button::Download && page == MainPage::Download)
            || (which == Skin::Button::About && page == MainPage::About)
            || (which == Skin::Button::Guide && page == MainPage::Guide);
        // Checked takes precedence over hover, and buttons for pages that are not current stay in
        // their default look.
        if (current)
            DriveInto(*button, ShownState::Checked);
        else if (which == Skin::Button::Home)
            DriveInto(*button, ShownState::Hover);
    }
    Button(window.get(), Skin::Button::Minimise, devicePixelRatio);
    PictureButton* close = Button(window.get(), Skin::Button::Close, devicePixelRatio);
    // Close is hovered only on the About page, so each page shows a different mix of states.
    if (page == MainPage::About)
        DriveInto(*close, ShownState::Hover);

    // The switch has one case for each of the three pages and no default.
    switch (page) {
    case MainPage::Download:
        AddDownloadPage(window.get(), devicePixelRatio);
        break;
    case MainPage::About:
        AddAboutPage(window.get());
        break;
    case MainPage::Guide:
        AddGuidePage(window.get(), devicePixelRatio);
        break;
    }
    return window;
}
