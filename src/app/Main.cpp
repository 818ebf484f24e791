// strandle: the program with its main window. A second copy started while
// one runs ends at once, silently.
//
//     strandle [--interface NAME|ADDRESS]
//
// --interface chooses the interface capture starts on (by default the one
// of the default route); errors still move capture on to the next one.
#include "app/frmMain.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

// A text that may quote the network (an interface's name, an error), safe to
// write to a terminal.
QByteArray Printable(const QString& text)
{
    QString printable = text;
    for (QChar& character : printable)
        if (character.unicode() < 0x20 || character.unicode() == 0x7F)
            character = QLatin1Char('?');
    return printable.toUtf8();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption interface(QStringLiteral("interface"),
                                       QStringLiteral("Start capture on this interface (name or IPv4 address)."),
                                       QStringLiteral("NAME|ADDRESS"));
    parser.addOption(interface);
    parser.process(application);

    SingleInstance instance;
    if (!instance.Acquire())
        return 0;
    frmMain::Environment environment = frmMain::Standard();
    environment.firstInterface = parser.value(interface);
    frmMain window(std::move(environment));
    QObject::connect(&window, &frmMain::CaptureStatusChanged, [](const QString& text) {
        std::fprintf(stderr, "strandle: %s\n", Printable(text).constData());
        std::fflush(stderr);
    });
    if (!window.Form_Load())
        return 1;
    return QApplication::exec();
}
