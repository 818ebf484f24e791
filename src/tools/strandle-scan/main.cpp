#include "CaptureFileScan.h"
#include "DetectionPipeline.h"
#include "LiveCapture.h"
#include "ScanOptions.h"
#include "UrlPrinter.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ScanOptions options;
    std::string error;
    if (!ParseScanOptions(arguments, options, error)) {
        std::fprintf(stderr, "strandle-scan: %s\nTry 'strandle-scan --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(ScanUsage().c_str(), stdout);
        return 0;
    }

    if (!options.interface.empty()) {
        // Live capture runs on the event loop: the sockets and the stop
        // signals are watched by it.
        QCoreApplication application(argc, argv);
        // The capture classes trace their failures for the program's log;
        // here every failure is already told in words on stderr.
        QLoggingCategory::setFilterRules(QStringLiteral("strandle.*.debug=false"));
        UrlPrinter printer(stdout, options.json);
        LiveCapture capture(options, printer, stderr);
        return capture.Run();
    }

    // Reading files needs no event loop: without an application object there
    // are no pending events for the detector to let run, and it does not
    // wait on the event dispatcher once per candidate URL.
    UrlPrinter printer(stdout, options.json);
    DetectionPipeline pipeline([&](const DetectionPipeline::Detection& detection) {
        printer.Print(detection);
    });
    CaptureFileScan scan(pipeline, stderr);
    bool allRead = true;
    for (const std::string& file : options.files)
        allRead = scan.Scan(file) && allRead;
    return allRead ? 0 : 1;
}
