#pragma once

#include <sys/time.h>

#include <cstdint>
#include <span>
#include <string>

// One captured frame of a capture file, as its format records it.
struct CaptureRecord {
    int linkType = 0;
    timeval time {};
    // The captured bytes, in place in the input: valid until the next record.
    std::span<const uint8_t> frame;
};

// The records of one capture file format, in file order.
class CaptureRecords {
public:
    enum class Status { Record, End, Failed };

    virtual ~CaptureRecords() = default;

    // The link type the file is known by: a pcap file's, or the first
    // interface's of a pcapng file.
    virtual int linkType() const = 0;

    // The next record, the end of the file, or a failure described by error
    // (what is wrong and at which byte of the file).
    virtual Status next(CaptureRecord& record, std::string& error) = 0;
};
