#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// The windows' label font: Tahoma 9 (the desktop's nearest face where
// Tahoma is missing).
QFont Tahoma(bool bold = false, bool underline = false);

// A label of a window: its text at a place, in a colour and a font.
QLabel* WindowLabel(QWidget* parent, const QString& text, const QRect& place, const QColor& colour, const QFont& font);
