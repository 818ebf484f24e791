#pragma once

#include "platform/CaptureRecords.h"

#include <sys/time.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class CaptureInput;

// Reads the IPv4 datagrams of a pcap or pcapng file, a pipe or standard input
// ("-") in order. The datagrams are handed out in place, where the file's
// bytes lie in memory.
class CaptureFile {
public:
    struct Datagram {
        timeval time {};
        std::span<const uint8_t> bytes;
    };

    enum class Status { Datagram, End, Failed };

    CaptureFile();
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // False with error() set when the file cannot be opened, is no capture
    // file, or its (first) link type is not supported.
    bool open(const std::string& path);

    // The next IPv4 datagram (frames of other protocols, and of interfaces
    // whose link type is not supported, are passed over), the end of the
    // file, or a failure described by error(). The bytes stay valid until the
    // next call.
    Status next(Datagram& datagram);

    // What is wrong, and where in the file.
    const std::string& error() const { return error_; }

    // Bytes of the file consumed so far and in all (0 for a pipe), for
    // progress reports.
    int64_t position() const;
    int64_t size() const;

private:
    bool openRecords();

    std::unique_ptr<CaptureInput> input_;
    std::unique_ptr<CaptureRecords> records_;
    std::string error_;
};
