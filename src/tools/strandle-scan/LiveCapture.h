#pragma once

#include "DetectionPipeline.h"
#include "ScanOptions.h"
#include "UrlPrinter.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// strandle-scan -i: captures on one interface, with the raw-socket sniffer or
// (--driver) the capture-driver sniffer, prints every URL handed off as the
// file mode does, and stops cleanly on SIGINT or SIGTERM with a summary line
// on the message stream. Needs a QCoreApplication.
class LiveCapture {
public:
    using UrlHandler = std::function<void(const QString& url)>;

    // onUrl, when given, also receives every URL handed off.
    LiveCapture(const ScanOptions& options, UrlPrinter& printer, FILE* messages, UrlHandler onUrl = {});

    // Captures until interrupted; the exit status: 0 after an interrupt, 1 when
    // capture failed, 2 when the interface is unknown.
    int Run();

    // The interface asked for by name or address, and the IPv4 address
    // capture binds to (empty when it has none).
    struct Target {
        std::string name;
        std::string address;
    };

private:
    bool Resolve(Target& target);
    int RunRawSocket(const Target& target);
    int RunDriver(const Target& target);
    QString CapabilityHolder() const;
    void Fail(const QString& reason, bool permission);
    void PrintReady(const Target& target);
    void PrintSummary(const std::string& drops);

    const ScanOptions& options_;
    UrlPrinter& printer_;
    FILE* messages_;
    UrlHandler onUrl_;
    DetectionPipeline pipeline_;
    uint64_t packets_ = 0;
    uint64_t handOffs_ = 0;
    bool failed_ = false;
};
