#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The line icons of the skin, drawn on a 24 x 24 grid with round ends, in the
// style of one family.
enum class Glyph {
    Guide,    // an open book
    Download, // an arrow into a tray
    About,    // an "i" in a circle
    Home,     // a house
    Minimise, // a short bar
    Close,    // a cross
    Play,     // a triangle pointing right
    Stop,     // a square
    Delete,   // a waste bin
    Folder,   // a folder
    Chevron,  // a small arrow pointing down
};

// Draws glyph scaled into box; stroke is the line width in device-independent
// pixels whatever the box's size.
void PaintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour, qreal stroke = 2.0);
