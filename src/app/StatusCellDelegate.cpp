/*
 * Paints the Status column so that a cell whose text RowProgress reads as a percentage gets its
 * text raised above a bottom strip holding a track and a filled share, while any other cell is
 * painted as usual; sizeHint adds the strip's height so the bar fits.
 */
#include "app/StatusCellDelegate.h"

#include "app/RowProgress.h"
#include "ui/skin/SkinPalette.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

// The horizontal gap between the bar and each side of the cell.
constexpr int BarInset = 4;

} // namespace

// The row's background takes the whole cell, the text the cell above the
// bar's strip.
void StatusCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const std::optional<int> percent = RowProgress(index.data(Qt::DisplayRole).toString());
    if (!percent) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The background is drawn over the whole cell, because the text pass below gets a shortened
    // rect and would otherwise leave the strip unpainted.
    QStyleOptionViewItem whole = option;
    initStyleOption(&whole, index);
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &whole, painter, view);
    QStyleOptionViewItem above = option;
    above.rect.setBottom(option.rect.bottom() - BarSpace);
    QStyledItemDelegate::paint(painter, above, index);

    // On the selection's colour the track turns white so that the bar stays
    // readable.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect bar = BarRect(option.rect);
    painter->save();
    painter->fillRect(bar, selected ? SkinPalette::White : SkinPalette::Mist);
    painter->fillRect(FilledRect(bar, *percent), selected ? SkinPalette::AzureDeep : SkinPalette::Azure);
    painter->restore();
}

QSize StatusCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize text = QStyledItemDelegate::sizeHint(option, index);
    return {text.width(), text.height() + BarSpace};
}

QRect StatusCellDelegate::BarRect(const QRect& cell)
{
    // The width is clamped at 0, so a cell narrower than twice the inset gives an empty bar rather
    // than a negative width.
    return {cell.left() + BarInset, cell.bottom() - BarHeight, std::max(0, cell.width() - 2 * BarInset), BarHeight};
}

QRect StatusCellDelegate::FilledRect(const QRect& bar, int percent)
{
    // The share is computed in integers: a 200-pixel bar at 45% fills 90 pixels, 0% gives an empty
    // rect, and 100% fills the whole bar.
    return {bar.left(), bar.top(), bar.width() * percent / 100, bar.height()};
}
