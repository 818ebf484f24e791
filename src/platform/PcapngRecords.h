#pragma once

#include "platform/CaptureRecords.h"
#include "platform/FileByteOrder.h"

#include <memory>
#include <vector>

class CaptureInput;

// The records of a pcapng file: any number of sections, each in its own byte
// order, with interfaces of different link types, snap lengths and time
// resolutions side by side; enhanced, simple and obsolete packet blocks.
// Blocks of other types and unknown options are passed over. Times are given
// in microseconds.
class PcapngRecords : public CaptureRecords {
public:
    static constexpr uint32_t sectionHeaderType = 0x0A0D0D0A;
    // A larger block means a damaged file: no record needs so much.
    static constexpr uint32_t maximumBlockSize = 16 << 20;

    // Reads the file up to its first interface description, which gives the
    // file's link type; nothing, with error set, when the file is damaged.
    static std::unique_ptr<PcapngRecords> open(CaptureInput& input, std::string& error);

    int linkType() const override { return firstLinkType_; }

    Status next(CaptureRecord& record, std::string& error) override;

private:
    struct Interface {
        int linkType = 0;
        uint32_t snapLength = 0;
        uint64_t unitsPerSecond = 1000000;
        int64_t offsetSeconds = 0;
    };
    struct Block {
        uint32_t type = 0;
        int64_t offset = 0;
        std::span<const uint8_t> body;
    };

    explicit PcapngRecords(CaptureInput& input) : input_(input) { }

    Status nextBlock(Block& block, std::string& error);
    bool startSection(const Block& block, std::string& error);
    bool addInterface(const Block& block, std::string& error);
    // Fills record from a packet block; false, with error set, when it is damaged.
    bool readPacket(const Block& block, CaptureRecord& record, std::string& error);
    bool isPacket(uint32_t type) const;
    std::string where(const Block& block) const;

    CaptureInput& input_;
    FileByteOrder order_;
    std::vector<Interface> interfaces_;
    int firstLinkType_ = 0;
    uint64_t records_ = 0;
};
