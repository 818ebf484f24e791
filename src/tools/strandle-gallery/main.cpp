// strandle-gallery OUT.png: renders the sheet of skin pictures and controls
// and writes it as a PNG, on any Qt platform (offscreen included).

#include "GallerySheet.h"

#include <QApplication>
#include <QImageWriter>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2 || arguments.at(1).startsWith(QLatin1Char('-'))) {
        err << "usage: strandle-gallery OUT.png\n"
               "Renders every skin picture and every control in every state on one sheet.\n"
               "QT_SCALE_FACTOR=2 renders it at twice the pixel density.\n";
        return 2;
    }
    QImageWriter writer(arguments.at(1), "png");
    if (!writer.write(RenderGallerySheet())) {
        err << "strandle-gallery: cannot write " << arguments.at(1) << ": " << writer.errorString() << "\n";
        return 1;
    }
    return 0;
}
