#pragma once

#include "platform/CaptureFile.h"

#include <cstdint>
#include <ostream>
#include <vector>

// What a CaptureFile gives, datagram by datagram, for tests to compare.
namespace CaptureReading {

struct Record {
    long seconds = 0;
    long micros = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Record&) const = default;
};

inline void PrintTo(const Record& record, std::ostream* out)
{
    *out << "{" << record.seconds << "." << record.micros << ", " << record.bytes.size() << " bytes}";
}

// Everything next() gives until it stops delivering datagrams, and how it stopped.
struct Reading {
    std::vector<Record> records;
    CaptureFile::Status last = CaptureFile::Status::Datagram;
};

inline Reading readAll(CaptureFile& file)
{
    Reading reading;
    CaptureFile::Datagram datagram;
    // Bounded, so that a reader that never ends fails the test instead of hanging it.
    for (int i = 0; i < 1000000; ++i) {
        reading.last = file.next(datagram);
        if (reading.last != CaptureFile::Status::Datagram)
            return reading;
        reading.records.push_back({datagram.time.tv_sec, datagram.time.tv_usec,
                                   std::vector<uint8_t>(datagram.bytes.begin(), datagram.bytes.end())});
    }
    return reading;
}

} // namespace CaptureReading
