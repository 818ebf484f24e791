#include "CaptureFileScan.h"
#include "DetectionPipeline.h"
#include "LiveCapture.h"
#include "ScanDownloads.h"
#include "ScanOptions.h"
#include "StopSignals.h"
#include "UrlPrinter.h"
#include "convert/ConversionPresets.h"
#include "version/VersionOption.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

namespace {

// Live capture runs on the event loop: the sockets, the stop signals and
// the transfers are watched by it.
int CaptureLive(const ScanOptions& options)
{
    // The capture classes trace their failures for the program's log;
    // here every failure is already told in words on stderr.
    QLoggingCategory::setFilterRules(QStringLiteral("strandle.*.debug=false"));
    std::unique_ptr<ScanDownloads> downloads;
    if (!options.downloadFolder.empty()) {
        downloads = std::make_unique<ScanDownloads>(QString::fromStdString(options.downloadFolder),
                                                    QString::fromStdString(options.convertTo), stderr);
        if (!downloads->Prepare())
            return 1;
    }
    UrlPrinter printer(stdout, options.json);
    LiveCapture capture(options, printer, stderr, [&](const QString& url) {
        if (downloads)
            downloads->Offer(url);
    });
    const int status = capture.Run();
    if (!downloads)
        return status;
    downloads->StopAll();
    return status != 0 ? status : downloads->AllSucceeded() ? 0 : 1;
}

// Reads the files, then lets the transfers of the files offered run to
// their end. An interrupt stops the run as it stops a live one: no more is
// read, and the transfers are cancelled with the parts received kept.
int ScanAndDownload(const ScanOptions& options)
{
    ScanDownloads downloads(QString::fromStdString(options.downloadFolder), QString::fromStdString(options.convertTo),
                            stderr);
    if (!downloads.Prepare())
        return 1;
    UrlPrinter printer(stdout, options.json);
    DetectionPipeline pipeline([&](const DetectionPipeline::Detection& detection) {
        printer.Print(detection);
        std::fflush(stdout);
        downloads.Offer(detection.url);
    });
    CaptureFileScan scan(pipeline, stderr);
    bool finished = false;
    QObject::connect(&downloads, &ScanDownloads::Finished, [&finished] {
        finished = true;
        QCoreApplication::quit();
    });
    bool interrupted = false;
    const StopSignals stopSignals([&] {
        if (interrupted)
            return;
        interrupted = true;
        scan.Stop();
        downloads.StopAll();
    });

    bool allRead = true;
    for (const std::string& file : options.files)
        allRead = scan.Scan(file) && allRead;
    downloads.InputEnded();
    if (!finished)
        QCoreApplication::exec();
    return allRead && !interrupted && downloads.AllSucceeded() ? 0 : 1;
}

// Reading files needs no event loop: without an application object there
// are no pending events for the detector to let run, and it does not wait
// on the event dispatcher once per candidate URL.
int Scan(const ScanOptions& options)
{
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

} // namespace

int main(int argc, char* argv[])
{
    if (VersionOption::IsOnlyArgument(argc, argv))
        return VersionOption::Print("strandle-scan");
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
    if (options.listPresets) {
        for (const QString& entry : ConversionPresets::FormatList())
            std::printf("%s\n", entry.toUtf8().constData());
        return 0;
    }
    if (!options.interface.empty()) {
        QCoreApplication application(argc, argv);
        return CaptureLive(options);
    }
    if (!options.downloadFolder.empty()) {
        QCoreApplication application(argc, argv);
        return ScanAndDownload(options);
    }
    return Scan(options);
}
