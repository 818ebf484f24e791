#pragma once

#include <QPoint>
#include <QString>

class QPainter;
class QWidget;

// Small drawing steps shared by the parts of the gallery sheet.

// A section heading, with its baseline area starting at at.
void PaintHeading(QPainter& painter, QPoint at, const QString& text);
// A short grey note.
void PaintNote(QPainter& painter, QPoint at, int width, const QString& text);
// Renders widget (never shown) with its children at at, at the sheet's ratio.
void PaintWidget(QPainter& painter, QPoint at, QWidget& widget);
