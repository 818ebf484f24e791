/*
 * Paints the job window's background at a given device pixel ratio through PaintPicture. It draws
 * the white body first, then the title strip, the footer and finally the edge, so each later fill
 * covers the earlier ones where they meet.
 */
#include "ui/skin/JobBackgroundArt.h"

#include "ui/skin/Logo.h"
#include "ui/skin/SkinCanvas.h"
#include "ui/skin/SkinFont.h"
#include "ui/skin/SkinMetrics.h"
#include "ui/skin/SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>

QPixmap JobBackgroundPicture(qreal devicePixelRatio)
{
    using SkinMetrics::JobFooterTop;
    using SkinMetrics::JobTitleHeight;
    const QSize size = SkinMetrics::JobWindow;
    return PaintPicture(size, devicePixelRatio, [&](QPainter& painter) {
        const int width = size.width();
        const int height = size.height();
        painter.fillRect(QRect(QPoint(0, 0), size), SkinPalette::White);

        // The gradient runs along x only, from Azure at the left to Cornflower at the right, the
        // same pair the main window's band uses.
        QLinearGradient title(0, 0, width, 0);
        title.setColorAt(0, SkinPalette::Azure);
        title.setColorAt(1, SkinPalette::Cornflower);
        painter.fillRect(QRect(0, 0, width, JobTitleHeight), title);
        PaintLogo(painter, QRectF(7, 5, 16, 16));
        painter.setPen(Qt::white);
        painter.setFont(SkinFont(12, QFont::Bold));
        painter.drawText(QRectF(30, 0, 200, JobTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Strandle"));

        // The footer runs from JobFooterTop to the bottom, 46 pixels at the window's height of
        // 250. Its hairline is drawn after the fill so the fill does not hide it.
        painter.fillRect(QRect(0, JobFooterTop, width, height - JobFooterTop), SkinPalette::Mist);
        painter.fillRect(QRect(0, JobFooterTop, width, 1), SkinPalette::Hairline);

        // The edge is drawn last so that no strip covers it. It is AzureDeep beside the title
        // strip and BorderBlue from JobTitleHeight down to the bottom row.
        painter.fillRect(QRect(0, 0, width, 1), SkinPalette::AzureDeep);
        painter.fillRect(QRect(0, 0, 1, JobTitleHeight), SkinPalette::AzureDeep);
        painter.fillRect(QRect(width - 1, 0, 1, JobTitleHeight), SkinPalette::AzureDeep);
        painter.fillRect(QRect(0, JobTitleHeight, 1, height - JobTitleHeight), SkinPalette::BorderBlue);
        painter.fillRect(QRect(width - 1, JobTitleHeight, 1, height - JobTitleHeight), SkinPalette::BorderBlue);
        painter.fillRect(QRect(0, height - 1, width, 1), SkinPalette::BorderBlue);
    });
}
