#include "ui/controls/ComboStrip.h"

#include <QPainter>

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

void ComboStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), line_);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), fill_);
}
