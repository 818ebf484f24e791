/*
 * Paints a horizontal header from a skin image in which each pixel column serves one part, and
 * tracks which column is hot and whether the left button is held. Mouse and viewport events update
 * indice_ and mouseDownd_ and ask for a repaint. paintEvent first stretches the background strip
 * over the area to repaint, then draws each visible section in visual order through PaintColumn.
 * PaintColumn picks the fill and edge strips from the hot and pressed state, fits the text with
 * FitHeaderText and places it with TextX. setSkin also sets the header's height, through sizeHint.
 */
#include "ui/header/SkinnedHeader.h"

#include "ui/header/HeaderTextFit.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace {

// The pixel line height that HeaderTextFont aims for.
constexpr int TextLineHeight = 14;
// Room kept between a column's left edge and its text, and after the text.
constexpr int TextInset = 5;

// A column's edges in each of its three looks (hot and pressed columns also
// get a fill of their own).
struct ColumnLook {
    SkinColumn left;
    SkinColumn right;
};

constexpr ColumnLook NormalLook {SkinColumn::NormalLeft, SkinColumn::NormalRight};
constexpr ColumnLook HotLook {SkinColumn::HotLeft, SkinColumn::HotRight};
constexpr ColumnLook PressedLook {SkinColumn::PressedLeft, SkinColumn::PressedRight};

int Rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

QFont HeaderTextFont()
{
    // A font's height counts its whole line (ascent and descent), not its
    // em size: take the largest pixel size whose line is at most that high.
    QFont font;
    font.setWeight(QFont::Normal);
    // Counts down from 14 and keeps the first pixel size whose line height is at most 14. If none
    // fits, the font stays at 2 pixels, the last size tried.
    for (int pixelSize = TextLineHeight; pixelSize > 1; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetrics(font).height() <= TextLineHeight)
            break;
    }
    return font;
}

SkinnedHeader::SkinnedHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void SkinnedHeader::setSkin(const QImage& New_Skin)
{
    skin_ = New_Skin;
    // The new skin's height becomes the header's height through sizeHint. updateGeometry and
    // geometriesChanged make the view lay the header and rows out again.
    updateGeometry();
    emit geometriesChanged();
    viewport()->update();
}

void SkinnedHeader::setTextNormalColor(const QColor& New_TextNormalColor)
{
    textNormalColor_ = New_TextNormalColor;
    viewport()->update();
}

void SkinnedHeader::setTextResalteColor(const QColor& New_TextResalteColor)
{
    textResalteColor_ = New_TextResalteColor;
    viewport()->update();
}

void SkinnedHeader::setIndice(int32_t New_Indice)
{
    // Skips the repaint when the hot column has not changed, as happens on most moves within one
    // column.
    if (New_Indice == indice_)
        return;
    indice_ = New_Indice;
    viewport()->update();
}

QSize SkinnedHeader::sizeHint() const
{
    QSize hint = QHeaderView::sizeHint();
    // Without a skin the height is 0, and the stock header height is kept.
    if (SkinHeight() > 0)
        hint.setHeight(SkinHeight());
    return hint;
}

void SkinnedHeader::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Nearest-neighbour stretching keeps the one-pixel edges sharp at any
    // pixel ratio.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect area = event->rect();
    // The rectangle runs from the origin to one past the repaint area's far corner, so it covers
    // that area whole.
    DrawStrip(painter, SkinColumn::Background, QRect(0, 0, area.right() + 1, area.bottom() + 1));

    painter.setFont(HeaderTextFont());
    const QFontMetrics metrics = painter.fontMetrics();
    // Goes by visual position so that moved columns are painted where they are shown; hidden
    // sections are skipped.
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (!isSectionHidden(logical))
            PaintColumn(painter, metrics, logical);
    }
}

void SkinnedHeader::PaintColumn(QPainter& painter, const QFontMetrics& metrics, int logical) const
{
    const int left = sectionViewportPosition(logical);
    const int right = left + sectionSize(logical);
    const int height = viewport()->height();
    const bool hot = logical == indice_;
    // Only the hot column can look pressed; holding the button leaves every other column normal.
    const bool pressed = hot && mouseDownd_ == 1;

    if (hot)
        DrawStrip(painter, pressed ? SkinColumn::PressedFill : SkinColumn::HotFill,
                  QRect(left + 1, 0, right - left, height));
    const ColumnLook& look = pressed ? PressedLook : hot ? HotLook : NormalLook;
    DrawStrip(painter, look.left, QRect(left, 0, 1, height));
    DrawStrip(painter, look.right, QRect(right - 1, 0, 1, height));

    // The text may use the section's width less one inset. For example, in a 100-pixel column a
    // 120-pixel text is chopped until the text plus "..." is at most 95 pixels wide.
    const QString text = FitHeaderText(model()->headerData(logical, orientation()).toString(),
                                       right - left - TextInset,
                                       [&metrics](const QString& part) { return metrics.horizontalAdvance(part); });
    if (text.isEmpty())
        return;
    const int textWidth = metrics.horizontalAdvance(text);
    // Centres the text's line vertically: a 24-pixel header with a 14-pixel line gives round(12 -
    // 7) = 5. drawText takes a baseline, hence the ascent added below.
    QPoint at(TextX(logical, left, right, textWidth), Rounded(height / 2.0 - metrics.height() / 2.0));
    // A pressed column's text moves one pixel right and one down.
    if (pressed)
        at += QPoint(1, 1);
    painter.setPen(hot ? textResalteColor_ : textNormalColor_);
    painter.drawText(at.x(), at.y() + metrics.ascent(), text);
}

int SkinnedHeader::TextX(int logical, int left, int right, int textWidth) const
{
    // Uses the model's alignment for this section when it has one, otherwise the header's default,
    // mirrored for right-to-left layouts by visualAlignment.
    const QVariant alignment = model()->headerData(logical, orientation(), Qt::TextAlignmentRole);
    const Qt::Alignment horizontal = QStyle::visualAlignment(
        layoutDirection(), alignment.isValid() ? Qt::Alignment(alignment.toInt()) : defaultAlignment());
    if (horizontal & Qt::AlignRight)
        return right - textWidth - TextInset;
    if (horizontal & Qt::AlignHCenter)
        return Rounded(left + (right - left) / 2.0 - textWidth / 2.0);
    return left + TextInset;
}

void SkinnedHeader::DrawStrip(QPainter& painter, SkinColumn column, const QRect& target) const
{
    // The source rectangle is one pixel wide and as high as the skin, at the x position given by
    // the SkinColumn's value. drawImage stretches it over target.
    painter.drawImage(target, skin_, QRect(static_cast<int>(column), 0, 1, skin_.height()));
}

int SkinnedHeader::ColumnAt(const QPoint& pos) const
{
    // Points outside the viewport give -1 instead of whatever logicalIndexAt reports for them.
    return viewport()->rect().contains(pos) ? logicalIndexAt(pos) : -1;
}

void SkinnedHeader::TrackLeftButton(const QMouseEvent& event)
{
    // buttons() no longer includes the left button on its release, so the same test gives 1 on
    // press and 0 on release.
    const int32_t held = event.buttons().testFlag(Qt::LeftButton) ? 1 : 0;
    if (held == mouseDownd_)
        return;
    mouseDownd_ = held;
    viewport()->update();
}

void SkinnedHeader::mousePressEvent(QMouseEvent* event)
{
    TrackLeftButton(*event);
    // The base handler still runs, so sections can still be resized, moved and clicked.
    QHeaderView::mousePressEvent(event);
}

void SkinnedHeader::mouseReleaseEvent(QMouseEvent* event)
{
    TrackLeftButton(*event);
    QHeaderView::mouseReleaseEvent(event);
}

void SkinnedHeader::mouseMoveEvent(QMouseEvent* event)
{
    TrackLeftButton(*event);
    // Each move works out the hot column again from the pointer's position.
    setIndice(ColumnAt(event->position().toPoint()));
    QHeaderView::mouseMoveEvent(event);
}

bool SkinnedHeader::viewportEvent(QEvent* event)
{
    // When the pointer leaves the viewport, no column stays hot.
    if (event->type() == QEvent::Leave)
        setIndice(-1);
    return QHeaderView::viewportEvent(event);
}
