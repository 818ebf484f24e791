#pragma once

#include "platform/CaptureRecords.h"
#include "platform/FileByteOrder.h"

#include <memory>

class CaptureInput;

// The records of a classic pcap file: either byte order, microsecond or
// nanosecond times, and the variant whose record headers carry eight more
// bytes. Times are given in microseconds.
class PcapRecords : public CaptureRecords {
public:
    static constexpr uint32_t magic = 0xa1b2c3d4;
    static constexpr uint32_t nanosecondMagic = 0xa1b23c4d;
    static constexpr uint32_t extendedMagic = 0xa1b2cd34;
    // The most any record may hold; a larger length means a damaged file.
    static constexpr uint32_t maximumCaptureLength = 262144;

    // Reads the file header; nothing, with error set, when it is damaged.
    static std::unique_ptr<PcapRecords> open(CaptureInput& input, std::string& error);

    int linkType() const override { return linkType_; }

    Status next(CaptureRecord& record, std::string& error) override;

private:
    PcapRecords(CaptureInput& input, FileByteOrder order) : input_(input), order_(order) { }

    CaptureInput& input_;
    FileByteOrder order_;
    int linkType_ = 0;
    uint32_t snapLength_ = maximumCaptureLength;
    size_t recordHeaderSize_ = 16;
    bool nanoseconds_ = false;
    // Files of version 2.3 and before may hold the two lengths the other way round.
    bool lengthsMaybeSwapped_ = false;
    bool lengthsSwapped_ = false;
    uint64_t records_ = 0;
};
