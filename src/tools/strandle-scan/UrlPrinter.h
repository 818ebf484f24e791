#pragma once

#include "DetectionPipeline.h"

#include <cstdio>
#include <string>

// Writes one line per detected URL: the URL alone, or a JSON object with the
// capture time and the addresses and ports of the packet that carried it.
class UrlPrinter {
public:
    UrlPrinter(FILE* out, bool json);

    void Print(const DetectionPipeline::Detection& detection);

    // JSON string literal of a Latin-1 text, encoded as UTF-8.
    static std::string JsonString(const QString& text);
    // A Latin-1 text as UTF-8 with control characters written as \xHH, so
    // that network data cannot steer the terminal.
    static std::string PlainString(const QString& text);
    // Capture time as ISO 8601 in UTC with microseconds.
    static std::string IsoTime(timeval time);

private:
    FILE* out_;
    bool json_;
};
