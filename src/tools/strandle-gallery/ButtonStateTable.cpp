/*
 * Draws a grid of skin buttons: a header of state names, then one row per button with its name and
 * one cell per state, then a row of combo arrows. Each cell builds a real PictureButton on a
 * window made from the crop of its window's background around the button's place. The button is
 * driven into the cell's state, and the widget is painted at the cell's spot.
 */
#include "ButtonStateTable.h"

#include "ButtonStates.h"
#include "PictureWindow.h"
#include "SheetPainting.h"
#include "SkinPlaces.h"

#include "ui/controls/ComboStrip.h"
#include "ui/controls/PictureBox.h"
#include "ui/controls/PictureButton.h"
#include "ui/skin/SkinFont.h"
#include "ui/skin/SkinMetrics.h"
#include "ui/skin/SkinPalette.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

constexpr int NameColumn = 120;
constexpr int StateColumn = 114;
constexpr int Padding = 6;
constexpr int HeaderHeight = 22;

// The part of picture in area; where area reaches past the picture's edge the
// piece stays transparent, so that the rest keeps its place.
QPixmap Crop(const QPixmap& picture, const QRect& area)
{
    const qreal ratio = picture.devicePixelRatio();
    const QImage whole = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Logical coordinates are scaled to device pixels: at ratio 2, area (10, 5, 40, 20) becomes
    // (20, 10, 80, 40). QImage::copy fills pixels outside the image with zero, which is
    // transparent in this premultiplied format.
    QImage piece = whole.copy(QRect(std::lround(area.x() * ratio), std::lround(area.y() * ratio),
                                    std::lround(area.width() * ratio), std::lround(area.height() * ratio)));
    piece.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(piece);
}

// The button in state, on the background around its place in its window.
void PaintCell(QPainter& painter, QPoint at, Skin::Button which, ShownState state, const QPixmap& mainBackground,
               const QPixmap& jobBackground, qreal dpr)
{
    const ButtonPictures pictures = Skin::ButtonSet(which, dpr);
    const QSize size = pictures.Normal.deviceIndependentSize().toSize();
    const SkinPlace place = PlaceOf(which);
    const QPixmap& background = place.window == SkinPlace::Window::Main ? mainBackground : jobBackground;
    // The crop reaches Padding past the button on each side. Moving the button to its place minus
    // the crop's corner puts it at (Padding, Padding) within the cell.
    const QRect around(place.position - QPoint(Padding, Padding), size + QSize(2 * Padding, 2 * Padding));
    PictureWindow cell(Crop(background, around));
    PictureButton button(pictures, &cell);
    button.move(place.position - around.topLeft());
    DriveInto(button, state);
    PaintWidget(painter, at, cell);
}

void PaintArrowCell(QPainter& painter, QPoint at, const QPixmap& arrow)
{
    // The arrow sits at the right end of a combo box's strip.
    ComboStrip strip;
    strip.setLine(SkinPalette::ComboBorder);
    strip.resize(60, 21);
    PictureBox box(&strip);
    box.setPicture(arrow);
    // The box's right edge is at 59, which leaves one pixel of the 60-wide strip free at the
    // right, and it spans rows 1 to 19 of the 21-high strip.
    box.setGeometry(60 - 19, 1, 18, 19);
    PaintWidget(painter, at, strip);
}

} // namespace

void PaintButtonStateTable(QPainter& painter, QPoint origin, qreal devicePixelRatio)
{
    const QPixmap mainBackground = Skin::MainBackground(devicePixelRatio);
    const QPixmap jobBackground = Skin::JobBackground(devicePixelRatio);

    int column = 0;
    // Header notes start at NameColumn + Padding, where the buttons themselves start, because each
    // cell below begins Padding earlier with background.
    for (const ShownState state : AllShownStates)
        PaintNote(painter, origin + QPoint(NameColumn + Padding + StateColumn * column++, 0), StateColumn,
                  QLatin1String(ShownStateName(state)));

    int top = origin.y() + HeaderHeight;
    for (const Skin::Button which : Skin::AllButtons) {
        // A row is as tall as the button's normal picture plus the padding above and below, so a
        // 30-high button gives 42, and the next row starts 46 further down.
        const int height = Skin::ButtonSet(which, devicePixelRatio).Normal.deviceIndependentSize().toSize().height()
            + 2 * Padding;
        painter.setPen(SkinPalette::Ink);
        painter.setFont(SkinFont(11, QFont::DemiBold));
        painter.drawText(QRect(origin.x(), top, NameColumn, height), Qt::AlignLeft | Qt::AlignVCenter,
                         QLatin1String(Skin::ButtonName(which)));
        column = 0;
        for (const ShownState state : AllShownStates)
            PaintCell(painter, QPoint(origin.x() + NameColumn + StateColumn * column++, top), which, state,
                      mainBackground, jobBackground, devicePixelRatio);
        top += height + 4;
    }

    painter.setPen(SkinPalette::Ink);
    painter.setFont(SkinFont(11, QFont::DemiBold));
    painter.drawText(QRect(origin.x(), top, NameColumn, 21), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Combo arrow"));
    const ButtonPictures arrows = Skin::ComboArrow(devicePixelRatio);
    const ButtonState arrowStates[] {ButtonState::Normal, ButtonState::Hover, ButtonState::Down,
                                     ButtonState::Disabled};
    column = 0;
    // The arrow is shown in only four states, without Checked; these cells carry no padding and
    // start directly under the header notes.
    for (const ButtonState state : arrowStates)
        PaintArrowCell(painter, QPoint(origin.x() + NameColumn + Padding + StateColumn * column++, top),
                       arrows.of(state));
}
