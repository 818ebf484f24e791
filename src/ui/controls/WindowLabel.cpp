/*
 * Builds the plain labels of the windows: a Tahoma 9 font with optional bold and underline, and a
 * QLabel placed at a given rectangle, with its text colour set through its palette.
 */
#include "WindowLabel.h"

#include <QLabel>

QFont Tahoma(bool bold, bool underline)
{
    QFont font(QStringLiteral("Tahoma"), 9);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QLabel* WindowLabel(QWidget* parent, const QString& text, const QRect& place, const QColor& colour, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setFont(font);
    // Only this label's copy of the palette changes, so the colour does not spread to other
    // widgets.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}
