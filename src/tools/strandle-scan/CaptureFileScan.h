#pragma once

#include "DetectionPipeline.h"

#include <cstdio>
#include <string>

// Feeds every IPv4 datagram of a capture file to the pipeline, in order,
// reporting progress on a terminal. With a QCoreApplication it lets events
// run now and then, so that what the datagrams started goes on meanwhile.
class CaptureFileScan {
public:
    CaptureFileScan(DetectionPipeline& pipeline, FILE* messages);

    // False when the file could not be opened or read to its end, or reading
    // was stopped; the datagrams read before have been examined all the same.
    bool Scan(const std::string& path);

    // No further datagram is read, from this file or any other.
    void Stop() { stopped_ = true; }

private:
    void showProgress(const std::string& path, int64_t position, int64_t size);

    DetectionPipeline& pipeline_;
    FILE* messages_;
    bool progress_;
    bool stopped_ = false;
};
