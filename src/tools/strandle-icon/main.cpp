// strandle-icon FOLDER SIZE...: draws the program's mark (PaintLogo) as the
// desktop's icon files, in an icon theme's layout: FOLDER/NxN/apps/strandle.png
// for each SIZE and, when built with Qt SVG, FOLDER/scalable/apps/strandle.svg.
// It paints into images only, so it runs at build time without any display.

#include "ui/skin/Logo.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#ifdef STRANDLE_ICON_SVG
#include <QSvgGenerator>
#endif

#include <optional>

namespace {

constexpr int SmallestSize = 8;
constexpr int LargestSize = 1024;
// The size the scalable picture is described at.
constexpr int ScalableSize = 256;

std::optional<int> ReadSize(const QString& text)
{
    bool number = false;
    const int size = text.toInt(&number);
    if (!number || size < SmallestSize || size > LargestSize)
        return std::nullopt;
    return size;
}

// The file's folder is made first; false when it cannot be made or written.
bool WritePng(const QString& folder, int size)
{
    const QString subfolder = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintLogo(painter, QRectF(0, 0, size, size));
    painter.end();
    return QDir().mkpath(subfolder) && image.save(subfolder + QStringLiteral("/strandle.png"), "png");
}

#ifdef STRANDLE_ICON_SVG
bool WriteSvg(const QString& folder)
{
    const QString subfolder = folder + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(subfolder))
        return false;
    QSvgGenerator generator;
    generator.setFileName(subfolder + QStringLiteral("/strandle.svg"));
    generator.setSize(QSize(ScalableSize, ScalableSize));
    generator.setViewBox(QRect(0, 0, ScalableSize, ScalableSize));
    generator.setTitle(QStringLiteral("Strandle"));
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    PaintLogo(painter, QRectF(0, 0, ScalableSize, ScalableSize));
    return painter.end();
}
#endif

} // namespace

int main(int argc, char* argv[])
{
    QTextStream err(stderr);
    if (argc < 3) {
        err << "usage: strandle-icon FOLDER SIZE...\n"
               "Draws the program's icon as FOLDER/NxN/apps/strandle.png for each SIZE ("
            << SmallestSize << " to " << LargestSize << ").\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int index = 2; index < argc; ++index) {
        const std::optional<int> size = ReadSize(QString::fromLocal8Bit(argv[index]));
        if (!size) {
            err << "strandle-icon: not a size: " << argv[index] << "\n";
            return 2;
        }
        if (!WritePng(folder, *size)) {
            err << "strandle-icon: cannot write the " << *size << " pixel icon under " << folder << "\n";
            return 1;
        }
    }
#ifdef STRANDLE_ICON_SVG
    if (!WriteSvg(folder)) {
        err << "strandle-icon: cannot write the scalable icon under " << folder << "\n";
        return 1;
    }
#endif
    return 0;
}
