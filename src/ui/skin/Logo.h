#pragma once

#include <QRectF>

class QPainter;

// The program's mark: a rounded tile in the title blues holding a white
// triangle that points down onto a bar, a media file landing on the disk.
void PaintLogo(QPainter& painter, const QRectF& box);
