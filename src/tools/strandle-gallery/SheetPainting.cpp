/*
 * Small drawing helpers for the sheet. Headings are drawn bold at size 13 in Ink, in an
 * 18-pixel-high box 1200 pixels wide. Notes are drawn at size 11 in TextGrey, 16 pixels high, at
 * the given width. Both are left-aligned and centred vertically. PaintWidget grabs a widget, with
 * its children, into a pixmap and draws that pixmap.
 */
#include "SheetPainting.h"

#include "ui/skin/SkinFont.h"
#include "ui/skin/SkinPalette.h"

#include <QPainter>
#include <QWidget>

void PaintHeading(QPainter& painter, QPoint at, const QString& text)
{
    painter.setPen(SkinPalette::Ink);
    painter.setFont(SkinFont(13, QFont::Bold));
    painter.drawText(QRect(at, QSize(1200, 18)), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void PaintNote(QPainter& painter, QPoint at, int width, const QString& text)
{
    painter.setPen(SkinPalette::TextGrey);
    painter.setFont(SkinFont(11));
    painter.drawText(QRect(at, QSize(width, 16)), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void PaintWidget(QPainter& painter, QPoint at, QWidget& widget)
{
    painter.drawPixmap(at, widget.grab());
}
