/*
 * Renders the whole gallery into one image at the application's device pixel ratio. The sheet
 * holds a title, the main window mock on its three pages, the job window, the palette, the bare
 * background pictures, the list header states, the button state table and the control states.
 * Content is laid out in two columns, at Margin and RightColumn, in bands 444 apart, each under a
 * heading. The section painters draw at the positions handed to them.
 */
#include "GallerySheet.h"

#include "ButtonStateTable.h"
#include "ControlStates.h"
#include "JobWindowSample.h"
#include "ListHeaderStates.h"
#include "MainWindowMock.h"
#include "SheetPainting.h"

#include "app/TahomaFace.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinFont.h"
#include "ui/skin/SkinPalette.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

constexpr int Margin = 20;
constexpr int RightColumn = 660;

struct Swatch {
    const char* name;
    QColor colour;
};

void PaintPalette(QPainter& painter, QPoint origin)
{
    // Eight swatches 73 apart, so the eighth starts 511 to the right of the first.
    const Swatch swatches[] {
        {"Azure", SkinPalette::Azure},         {"Cornflower", SkinPalette::Cornflower},
        {"Border blue", SkinPalette::BorderBlue}, {"Combo border", SkinPalette::ComboBorder},
        {"Mist", SkinPalette::Mist},           {"Paper", SkinPalette::Paper},
        {"Ink", SkinPalette::Ink},             {"Text grey", SkinPalette::TextGrey},
    };
    int left = origin.x();
    for (const Swatch& swatch : swatches) {
        painter.setPen(SkinPalette::Hairline);
        painter.setBrush(swatch.colour);
        // The half-pixel offset puts the one-pixel outline on pixel centres, so antialiasing keeps
        // it sharp.
        painter.drawRoundedRect(QRectF(left + 0.5, origin.y() + 0.5, 64, 30), 4, 4);
        painter.setPen(SkinPalette::TextGrey);
        painter.setFont(SkinFont(10));
        painter.drawText(QRect(left, origin.y() + 34, 72, 14), Qt::AlignLeft | Qt::AlignVCenter,
                         QLatin1String(swatch.name));
        painter.drawText(QRect(left, origin.y() + 48, 72, 14), Qt::AlignLeft | Qt::AlignVCenter,
                         swatch.colour.name(QColor::HexRgb).toUpper());
        left += 73;
    }
}

void PaintPicture(QPainter& painter, QPoint at, const QPixmap& picture)
{
    QLabel label;
    label.setPixmap(picture);
    // The label is sized to the picture's logical size, so it shows the picture whole at any
    // ratio.
    label.resize(picture.deviceIndependentSize().toSize());
    PaintWidget(painter, at, label);
}

void PaintTitle(QPainter& painter, qreal ratio)
{
    painter.setPen(SkinPalette::Ink);
    painter.setFont(SkinFont(20, QFont::Bold));
    painter.drawText(QRect(Margin, 14, 900, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Strandle skin and controls"));
    PaintNote(painter, QPoint(Margin, 44), 1200,
              QStringLiteral("Every skin picture and every control in every state, rendered at %1x on the \"%2\" "
                             "platform. The windows are put together as the program lays them out.")
                  .arg(ratio)
                  .arg(QGuiApplication::platformName()));
}

} // namespace

QImage RenderGallerySheet()
{
    UseTahoma();
    const qreal ratio = qApp->devicePixelRatio();
    // The image holds device pixels: the logical size scaled by a ratio such as 1.5 is rounded to
    // whole pixels. Setting the ratio back on the image lets all painting below use logical
    // coordinates.
    QImage sheet(QSize(std::lround(GallerySheetSize.width() * ratio), std::lround(GallerySheetSize.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QColor(236, 240, 246));
    QPainter painter(&sheet);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    PaintTitle(painter, ratio);

    const int rowA = 72;
    PaintHeading(painter, {Margin, rowA}, QStringLiteral("Main window, Download page (Start under the pointer, Folder disabled)"));
    // The returned mock lives until the end of the statement, which is long enough for it to be
    // painted.
    PaintWidget(painter, {Margin, rowA + 24}, *MainWindowMock(MainPage::Download, ratio));
    PaintHeading(painter, {RightColumn, rowA}, QStringLiteral("Main window, About page (Close under the pointer)"));
    PaintWidget(painter, {RightColumn, rowA + 24}, *MainWindowMock(MainPage::About, ratio));

    const int rowB = rowA + 444;
    PaintHeading(painter, {Margin, rowB}, QStringLiteral("Main window, Guide page"));
    PaintWidget(painter, {Margin, rowB + 24}, *MainWindowMock(MainPage::Guide, ratio));
    PaintHeading(painter, {RightColumn, rowB}, QStringLiteral("Job window (Start under the pointer)"));
    PaintWidget(painter, {RightColumn, rowB + 24}, *JobWindowSample());
    // The palette shares the right column with the job window, 300 below the top of the band.
    PaintHeading(painter, {RightColumn, rowB + 300}, QStringLiteral("Palette"));
    PaintPalette(painter, {RightColumn, rowB + 324});

    const int rowC = rowB + 444;
    PaintHeading(painter, {Margin, rowC}, QStringLiteral("Main window picture, bare"));
    PaintPicture(painter, {Margin, rowC + 24}, Skin::MainBackground(ratio));
    PaintHeading(painter, {RightColumn, rowC}, QStringLiteral("Job window picture, bare"));
    PaintPicture(painter, {RightColumn, rowC + 24}, Skin::JobBackground(ratio));
    PaintHeading(painter, {RightColumn, rowC + 290}, QStringLiteral("Download list header"));
    PaintListHeaderStates(painter, {RightColumn, rowC + 314});

    const int rowD = rowC + 444;
    PaintHeading(painter, {Margin, rowD}, QStringLiteral("PictureButton: every skin button in every state"));
    PaintButtonStateTable(painter, {Margin, rowD + 28}, ratio);
    // The control states sit to the right of the button table: Margin + 700 + 20 = 740.
    PaintControlStates(painter, {Margin + ButtonStateTableWidth + 20, rowD}, ratio);
    return sheet;
}
