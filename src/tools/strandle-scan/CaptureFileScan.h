#pragma once

#include "DetectionPipeline.h"

#include <cstdio>
#include <string>

// Feeds every IPv4 datagram of a capture file to the pipeline, in order,
// reporting progress on a terminal.
class CaptureFileScan {
public:
    CaptureFileScan(DetectionPipeline& pipeline, FILE* messages);

    // False when the file could not be opened or read to its end; the
    // datagrams read before a failure have been examined all the same.
    bool Scan(const std::string& path);

private:
    void showProgress(const std::string& path, int64_t position, int64_t size);

    DetectionPipeline& pipeline_;
    FILE* messages_;
    bool progress_;
};
