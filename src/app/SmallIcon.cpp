/*
 * Reads one image from a picture file with QImageReader and makes it a widget's window icon, using
 * the program's own file when the given path is empty or missing.
 */
#include "app/SmallIcon.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

namespace {

QIcon IconAt(const QString& path, int index)
{
    QImageReader reader(path);
    // A negative index, an unreadable file or a jump past the last image gives an empty icon;
    // index 0 reads without jumping.
    if (!reader.canRead() || index < 0 || (index > 0 && !reader.jumpToImage(index)))
        return {};
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

int32_t SetSmallIconFromFile(QWidget* window, QString& path, int16_t index)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = QCoreApplication::applicationFilePath();
    const QIcon icon = IconAt(path, index);
    // The icon is set even when empty, which clears it.
    if (window)
        window->setWindowIcon(icon);
    return window && !icon.isNull() ? 1 : 0;
}
