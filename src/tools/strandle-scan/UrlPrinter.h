#pragma once

#include "DetectionPipeline.h"

#include <cstdio>
#include <string>

// Writes one line per detected URL: the URL alone, its control characters
// written as \xHH so that network data cannot steer the terminal, or a JSON
// object with the capture time and the addresses and ports of the packet
// that carried it.
class UrlPrinter {
public:
    UrlPrinter(FILE* out, bool json);

    void Print(const DetectionPipeline::Detection& detection);

    // JSON string literal of a Latin-1 text, encoded as UTF-8, with every
    // control character escaped.
    static std::string JsonString(const QString& text);
    // Capture time as ISO 8601 in UTC with microseconds, whatever the numbers
    // say: microseconds out of range carry into the seconds, and a time
    // outside the years 0001 to 9999 is held at the nearest end.
    static std::string IsoTime(timeval time);

private:
    FILE* out_;
    bool json_;
};
