#pragma once

#include <sys/time.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct pcap;

// Reads the IPv4 datagrams of a pcap or pcapng file in order, with libpcap.
class CaptureFile {
public:
    struct Datagram {
        timeval time {};
        std::span<const uint8_t> bytes;
    };

    enum class Status { Datagram, End, Failed };

    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // False with error() set when the file cannot be opened or its link type is not supported.
    bool open(const std::string& path);

    // The next IPv4 datagram (frames of other protocols are passed over), the
    // end of the file, or a failure described by error(). The bytes stay valid
    // until the next call.
    Status next(Datagram& datagram);

    const std::string& error() const { return error_; }

    // Bytes of the file consumed so far and in all, for progress reports.
    int64_t position() const;
    int64_t size() const { return size_; }

private:
    // The stream's buffer must outlive the handle, which closes the stream.
    std::unique_ptr<char[]> readBuffer_;
    pcap* handle_ = nullptr;
    int linkType_ = 0;
    int64_t size_ = 0;
    std::string error_;
};
