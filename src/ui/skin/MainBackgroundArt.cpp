/*
 * Paints the main window's background through PaintPicture: a Paper body, the blue band with its
 * title, the large mark for the About page, and the edge last. The helpers share one painter.
 * PaintBand saves and restores because it sets a clip, while PaintTitle and PaintEdge leave their
 * pen and font behind. Each later step sets whatever it needs itself.
 */
#include "ui/skin/MainBackgroundArt.h"

#include "ui/skin/Logo.h"
#include "ui/skin/SkinCanvas.h"
#include "ui/skin/SkinFont.h"
#include "ui/skin/SkinMetrics.h"
#include "ui/skin/SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

using SkinMetrics::MainBandBottom;
using SkinMetrics::MainTitleHeight;

void PaintBand(QPainter& painter, int width)
{
    QLinearGradient band(0, 0, width, 0);
    band.setColorAt(0, SkinPalette::Azure);
    band.setColorAt(1, SkinPalette::Cornflower);
    painter.fillRect(QRect(0, 0, width, MainBandBottom), band);

    // Two faint discs at the far end give the band some depth without
    // competing with the buttons on its near end.
    painter.save();
    // Both discs reach below the band: the first down to y 110, the second from y 30 to y 210.
    // Without the clip they would tint the body.
    painter.setClipRect(QRect(0, 0, width, MainBandBottom));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 16));
    painter.drawEllipse(QPointF(width - 70, -10), 120, 120);
    painter.drawEllipse(QPointF(width - 190, MainBandBottom + 30), 90, 90);
    painter.restore();
}

void PaintTitle(QPainter& painter, int width)
{
    PaintLogo(painter, QRectF(6, 3, 15, 15));
    painter.setPen(Qt::white);
    painter.setFont(SkinFont(12, QFont::Bold));
    painter.drawText(QRectF(27, 0, 200, MainTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Strandle"));
    painter.setPen(QColor(255, 255, 255, 205));
    painter.setFont(SkinFont(11));
    // The tagline is right-aligned in a box from x 330 to 16 pixels short of the right edge (584
    // at a width of 600). It sits 26 pixels above the band's bottom.
    painter.drawText(QRectF(330, MainBandBottom - 26, width - 346, 16), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Saves the videos and music you watch"));
}

void PaintEdge(QPainter& painter, QSize size)
{
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRect(0, 0, size.width(), 1), SkinPalette::AzureDeep);
    painter.fillRect(QRect(0, 0, 1, MainBandBottom), SkinPalette::AzureDeep);
    painter.fillRect(QRect(size.width() - 1, 0, 1, MainBandBottom), SkinPalette::AzureDeep);
    // Below MainBandBottom the side lines change from AzureDeep to BorderBlue, the same split the
    // job window makes at its title height.
    painter.fillRect(QRect(0, MainBandBottom, 1, size.height() - MainBandBottom), SkinPalette::BorderBlue);
    painter.fillRect(QRect(size.width() - 1, MainBandBottom, 1, size.height() - MainBandBottom),
                     SkinPalette::BorderBlue);
    painter.fillRect(QRect(0, size.height() - 1, size.width(), 1), SkinPalette::BorderBlue);
}

} // namespace

QPixmap MainBackgroundPicture(qreal devicePixelRatio)
{
    const QSize size = SkinMetrics::MainWindow;
    return PaintPicture(size, devicePixelRatio, [&](QPainter& painter) {
        painter.fillRect(QRect(QPoint(0, 0), size), SkinPalette::Paper);
        PaintBand(painter, size.width());
        PaintTitle(painter, size.width());
        // Shown on the About page only: the download list and the guide
        // picture cover this place on the other pages.
        PaintLogo(painter, QRectF(44, 176, 72, 72));
        PaintEdge(painter, size);
    });
}
