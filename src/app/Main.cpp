// strandle: the program with its main window. A second copy started while
// one runs ends at once, silently.
//
//     strandle [--interface NAME|ADDRESS]
//     strandle --version
//
// --interface chooses the interface capture starts on (by default the one
// of the default route); errors still move capture on to the next one.
// --version is answered before the application object is made, so it needs
// no display, and before the one-copy lock.
#include "app/TahomaFace.h"
#include "app/frmMain.h"
#include "platform/SingleInstance.h"
#include "platform/TerminalText.h"
#include "version/VersionOption.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

// A text that may quote the network (an interface's name, an error), safe to
// write to a terminal.
QByteArray Printable(const QString& text)
{
    return TerminalText::Escaped(text).toUtf8();
}

// Tells on stderr each change of a row's status but its progress, so that a
// run from a terminal (or a test) can follow the jobs.
void LogStatusChanges(const DownloadList& list)
{
    QObject::connect(&list, &QAbstractItemModel::dataChanged, &list, [&list](const QModelIndex& first, const QModelIndex& last) {
        if (first.column() > DownloadList::Status || last.column() < DownloadList::Status)
            return;
        for (int row = first.row(); row <= last.row(); ++row) {
            const std::optional<DownloadRow> changed = list.Find(list.KeyAt(row));
            if (!changed || changed->Status.contains(QLatin1Char('%')))
                continue;
            std::fprintf(stderr, "strandle: %s: %s\n", Printable(changed->Name).constData(),
                         Printable(changed->Status).constData());
            std::fflush(stderr);
        }
    });
}

const QString InterfaceOption = QStringLiteral("interface");

// The program's options, for --help and for both readings of the command line.
void DescribeOptions(QCommandLineParser& parser)
{
    // -reverse or -visual, options of Qt itself, are not taken for -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({InterfaceOption, QStringLiteral("Start capture on this interface (name or IPv4 address)."),
                      QStringLiteral("NAME|ADDRESS")});
}

// Read without an application object, which needs a display. An option
// value that reads --version (--interface --version) is a value here too.
bool AsksForVersion(int argc, char* argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    QCommandLineParser parser;
    DescribeOptions(parser);
    // A command line in error is told about by the reading that follows.
    parser.parse(arguments);
    return parser.isSet(QStringLiteral("version"));
}

} // namespace

int main(int argc, char* argv[])
{
    if (AsksForVersion(argc, argv))
        return VersionOption::Print("strandle");
    QApplication application(argc, argv);
    UseTahoma();
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.process(application);

    SingleInstance instance;
    if (!instance.Acquire())
        return 0;
    frmMain::Environment environment = frmMain::Standard();
    environment.firstInterface = parser.value(InterfaceOption);
    frmMain window(std::move(environment));
    QObject::connect(&window, &frmMain::CaptureStatusChanged, [](const QString& text) {
        std::fprintf(stderr, "strandle: %s\n", Printable(text).constData());
        std::fflush(stderr);
    });
    LogStatusChanges(window.Downloads());
    if (!window.Form_Load())
        return 1;
    return QApplication::exec();
}
