#pragma once

#include <QStyledItemDelegate>

// The Status cell of the download list: its text as every cell draws it,
// and beneath the text of a downloading or converting row a slim bar in the
// skin's colours, filled by the row's percentage. The text itself, which is
// what assistive technology reads, is left exactly as the row holds it.
class StatusCellDelegate : public QStyledItemDelegate {
public:
    // The strip at the foot of the cell that the bar takes, below the
    // text's own height, and the bar's height within it, in pixels.
    static constexpr int BarSpace = 4;
    static constexpr int BarHeight = 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Every row is as high as its text and the bar's strip, running or not.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the bar of a cell lies, and how much of it is filled.
    static QRect BarRect(const QRect& cell);
    static QRect FilledRect(const QRect& bar, int percent);
};
