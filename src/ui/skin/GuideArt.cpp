/*
 * Paints the guide picture: a title, a subtitle, three numbered cards with arrows between them,
 * and a closing line. Each card shows a step's title, a small sketch and a sentence. GuidePicture
 * builds the three steps, each pairing text with a sketch function, and hands a drawing lambda to
 * PaintPicture. PaintCard lays out one card and calls the step's sketch inside the card's tinted
 * sketch box. The sketches draw simplified windows from rounded bars, Glyph icons and a mouse
 * pointer.
 */
#include "ui/skin/GuideArt.h"

#include "ui/skin/Glyph.h"
#include "ui/skin/SkinCanvas.h"
#include "ui/skin/SkinFont.h"
#include "ui/skin/SkinMetrics.h"
#include "ui/skin/SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <functional>

namespace {

// Card layout in pixels: three 176-wide cards with 19-pixel gaps after a 16-pixel margin end at 16
// + 3 × 176 + 2 × 19 = 582.
constexpr int Margin = 16;
constexpr int CardTop = 62;
constexpr int CardWidth = 176;
constexpr int CardHeight = 190;
constexpr int CardGap = 19;

// One card's content; sketch draws into the card's sketch box.
struct Step {
    QString title;
    QString sentence;
    std::function<void(QPainter&, const QRectF&)> sketch;
};

void Bar(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // A corner radius of half the height makes the ends fully round.
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
}

void Pointer(QPainter& painter, QPointF tip)
{
    // An arrow-cursor outline placed by its tip, 15 units tall at its longest point, filled white
    // with an ink edge.
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(0, 13));
    arrow.lineTo(tip + QPointF(3.2, 10));
    arrow.lineTo(tip + QPointF(5.6, 15));
    arrow.lineTo(tip + QPointF(7.6, 14));
    arrow.lineTo(tip + QPointF(5.3, 9.2));
    arrow.lineTo(tip + QPointF(9.5, 9.2));
    arrow.closeSubpath();
    painter.setPen(QPen(SkinPalette::Ink, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
}

void SketchWindow(QPainter& painter, const QRectF& rect)
{
    painter.setPen(QPen(SkinPalette::Hairline, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect, 4, 4);
}

// A browser playing a video.
void SketchBrowser(QPainter& painter, const QRectF& box)
{
    // Card and sketch-box edges fall on whole pixels, so the .5 insets put the 1-pixel hairline on
    // pixel centres.
    const QRectF window = box.adjusted(10.5, 4.5, -10.5, -4.5);
    SketchWindow(painter, window);
    // Three dots 6 apart at the window's top left, then an address bar from 26 in, ending 6 short
    // of the right edge.
    for (int dot = 0; dot < 3; ++dot)
        Bar(painter, QRectF(window.left() + 6 + dot * 6, window.top() + 4, 4, 4), SkinPalette::BorderBlue);
    Bar(painter, QRectF(window.left() + 26, window.top() + 3.5, window.width() - 32, 5), SkinPalette::Mist);

    // The video is 72 wide and sits 13 below the window's top, ending 6 above its bottom.
    const QRectF video(window.left() + 6, window.top() + 13, 72, window.height() - 19);
    QLinearGradient screen(video.topLeft(), video.bottomRight());
    screen.setColorAt(0, SkinPalette::Ink);
    screen.setColorAt(1, SkinPalette::AzureDeep);
    painter.setPen(Qt::NoPen);
    painter.setBrush(screen);
    painter.drawRoundedRect(video, 3, 3);
    painter.setBrush(QColor(255, 255, 255, 60));
    // A translucent white disc of radius 11 behind the play glyph.
    painter.drawEllipse(video.center(), 11, 11);
    PaintGlyph(painter, Glyph::Play, QRectF(video.center() - QPointF(8, 8), QSizeF(16, 16)), Qt::white, 1.5);

    const qreal textLeft = video.right() + 7;
    const qreal textWidth = window.right() - 6 - textLeft;
    for (int line = 0; line < 4; ++line)
        Bar(painter, QRectF(textLeft, video.top() + 2 + line * 9, textWidth * (line % 2 ? 0.7 : 1.0), 4),
            SkinPalette::Mist);
    Pointer(painter, video.center() + QPointF(6, 5));
}

// The job window offering a file.
void SketchOffer(QPainter& painter, const QRectF& box)
{
    const QRectF window = box.adjusted(14.5, 2.5, -14.5, -2.5);
    SketchWindow(painter, window);
    QLinearGradient title(window.topLeft(), window.topRight());
    title.setColorAt(0, SkinPalette::Azure);
    title.setColorAt(1, SkinPalette::Cornflower);
    QPainterPath outline;
    outline.addRoundedRect(window, 4, 4);
    // The title-bar gradient is clipped to the rounded outline so its top corners follow the
    // window's; the border is stroked afterwards, on top of it.
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(QRectF(window.left(), window.top(), window.width(), 12), title);
    painter.restore();
    painter.setPen(QPen(SkinPalette::Azure, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    const qreal left = window.left() + 7;
    const qreal width = window.width() - 14;
    Bar(painter, QRectF(left, window.top() + 17, width * 0.8, 4), SkinPalette::Cornflower);
    // Two combo fields 11 apart, each with a chevron at its right end.
    for (int field = 0; field < 2; ++field) {
        const QRectF combo(left, window.top() + 25 + field * 11, width, 8);
        painter.setPen(QPen(SkinPalette::ComboBorder, 1));
        painter.setBrush(Qt::white);
        painter.drawRect(combo);
        PaintGlyph(painter, Glyph::Chevron, QRectF(combo.right() - 9, combo.top() - 0.5, 9, 9),
                   SkinPalette::ComboBorder, 1.2);
    }
    // The Start button is 30 by 10, placed 7 in from the right edge and 4 up from the bottom.
    const QRectF start(window.right() - 37, window.bottom() - 14, 30, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SkinPalette::Azure);
    painter.drawRoundedRect(start, 2.5, 2.5);
    // A white bar across the middle of the button.
    Bar(painter, QRectF(start.left() + 8, start.center().y() - 1.5, 14, 3), Qt::white);
    Pointer(painter, start.center() + QPointF(3, 1));
}

// The download list with three jobs at different stages.
void SketchList(QPainter& painter, const QRectF& box)
{
    const QRectF window = box.adjusted(8.5, 4.5, -8.5, -4.5);
    SketchWindow(painter, window);
    painter.fillRect(QRectF(window.left() + 1, window.top() + 1, window.width() - 2, 10), SkinPalette::Mist);
    // The share of the track each row's bar fills; only a full row gets a tick.
    const std::array<qreal, 3> progress {1.0, 0.64, 0.28};
    for (int row = 0; row < 3; ++row) {
        // Rows are 15 apart, starting 17 below the window's top: at 17, 32 and 47.
        const qreal top = window.top() + 17 + row * 15;
        Bar(painter, QRectF(window.left() + 6, top, 38, 5), SkinPalette::DisabledGrey);
        const QRectF track(window.left() + 52, top, window.width() - 76, 5);
        Bar(painter, track, SkinPalette::Mist);
        Bar(painter, QRectF(track.left(), top, track.width() * progress[row], 5), SkinPalette::Azure);
        if (progress[row] >= 1.0) {
            painter.setPen(QPen(SkinPalette::Azure, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            const QPointF mark(window.right() - 16, top + 2.5);
            // The tick goes down 3 and right 3 from mark, then up to 8 right and 3 above mark.
            painter.drawPolyline(QList<QPointF> {mark + QPointF(0, 0), mark + QPointF(3, 3), mark + QPointF(8, -3)});
        }
    }
}

void PaintCard(QPainter& painter, const QRectF& card, int number, const Step& step)
{
    painter.setPen(QPen(SkinPalette::Hairline, 1));
    painter.setBrush(Qt::white);
    // The half-pixel inset keeps the 1-pixel border inside the card and on pixel centres.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    // A 24-pixel number badge at the card's top left; the title starts at 44 in, just right of the
    // badge.
    const QRectF badge(card.left() + 12, card.top() + 12, 24, 24);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SkinPalette::Azure);
    painter.drawEllipse(badge);
    painter.setPen(Qt::white);
    painter.setFont(SkinFont(13, QFont::Bold));
    painter.drawText(badge, Qt::AlignCenter, QString::number(number));

    painter.setPen(SkinPalette::Ink);
    painter.setFont(SkinFont(12, QFont::Bold));
    painter.drawText(QRectF(card.left() + 44, card.top() + 12, card.width() - 50, 24),
                     Qt::AlignLeft | Qt::AlignVCenter, step.title);

    // The sketch box is 72 high from 44 down, ending at 116; the sentence starts 8 lower, at 124.
    const QRectF sketch(card.left() + 12, card.top() + 44, card.width() - 24, 72);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SkinPalette::Paper);
    painter.drawRoundedRect(sketch, 6, 6);
    step.sketch(painter, sketch);

    painter.setPen(SkinPalette::TextGrey);
    painter.setFont(SkinFont(11));
    // The sentence box is 190 - 128 = 62 high from 124 down, so it ends 4 above the card's bottom.
    painter.drawText(QRectF(card.left() + 12, card.top() + 124, card.width() - 24, CardHeight - 128),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, step.sentence);
}

// A right-pointing chevron reaching 6 above and below the centre point, 6 wide.
void PaintStepArrow(QPainter& painter, qreal centreX, qreal centreY)
{
    painter.setPen(QPen(SkinPalette::Cornflower, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QList<QPointF> {{centreX - 2.5, centreY - 6}, {centreX + 3.5, centreY}, {centreX - 2.5, centreY + 6}});
}

} // namespace

QPixmap GuidePicture(qreal devicePixelRatio)
{
    const QSize size = SkinMetrics::GuidePicture;
    // Each step pairs its title and sentence with its card's sketch, in card order.
    const std::array<Step, 3> steps {{
        {QStringLiteral("Browse"),
         QStringLiteral("Open a page with a video or a song in your web browser and play it."), SketchBrowser},
        {QStringLiteral("Accept the offer"),
         QStringLiteral("A window shows the file's size. Pick a format, a folder and a name, then press Start."),
         SketchOffer},
        {QStringLiteral("Watch the list"),
         QStringLiteral("The file joins the Download list with its progress. Play it or open its folder."),
         SketchList},
    }};
    return PaintPicture(size, devicePixelRatio, [&](QPainter& painter) {
        painter.fillRect(QRect(QPoint(0, 0), size), SkinPalette::Paper);

        painter.setPen(SkinPalette::Ink);
        painter.setFont(SkinFont(15, QFont::Bold));
        // The title row is at y 12 and the subtitle row at y 36, both within the side margins.
        painter.drawText(QRectF(Margin, 12, size.width() - 2 * Margin, 22), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Three steps to your first download"));
        painter.setPen(SkinPalette::TextGrey);
        painter.setFont(SkinFont(11));
        painter.drawText(QRectF(Margin, 36, size.width() - 2 * Margin, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Strandle watches what your browser fetches and offers every video or "
                                        "music file it sees."));

        for (int index = 0; index < 3; ++index) {
            // Card n starts at 16 + n × 195, giving 16, 211 and 406.
            const qreal left = Margin + index * (CardWidth + CardGap);
            PaintCard(painter, QRectF(left, CardTop, CardWidth, CardHeight), index + 1, steps[index]);
            if (index < 2)
                PaintStepArrow(painter, left + CardWidth + CardGap / 2.0, CardTop + 44 + 36);
        }

        painter.setPen(SkinPalette::TextGrey);
        painter.setFont(SkinFont(11));
        // The closing line sits at y 262, below the cards, which end at 62 + 190 = 252.
        painter.drawText(QRectF(Margin, 262, 400, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Keep Strandle open while you browse."));
    });
}
