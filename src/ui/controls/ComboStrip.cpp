/*
 * Paints the whole rectangle in the border colour, then the inside, inset by the border width, in
 * the fill, so only the edge keeps the border colour. Each setter repaints.
 */
#include "ui/controls/ComboStrip.h"

#include "ui/skin/SkinPalette.h"

#include <QPainter>

namespace {

constexpr int FocusLineWidth = 2;

} // namespace

ComboStrip::ComboStrip(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ComboStrip::setFill(const QColor& fill)
{
    fill_ = fill;
    update();
}

void ComboStrip::setLine(const QColor& line)
{
    line_ = line;
    update();
}

void ComboStrip::setFocusMark(bool shown)
{
    focusMark_ = shown;
    update();
}

void ComboStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int line = focusMark_ ? FocusLineWidth : 1;
    painter.fillRect(rect(), focusMark_ ? SkinPalette::Azure : line_);
    painter.fillRect(rect().adjusted(line, line, -line, -line), fill_);
}
