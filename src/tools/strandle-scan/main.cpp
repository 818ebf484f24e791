#include "CaptureFileScan.h"
#include "DetectionPipeline.h"
#include "ScanOptions.h"
#include "UrlPrinter.h"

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
