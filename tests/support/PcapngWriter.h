#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Builds a pcapng file for tests block by block, each section in the byte
// order chosen for it, and writes it on close(). The bytes can be changed
// before that, to damage the file on purpose.
//
//     PcapngWriter pcapng;
//     pcapng.section(PcapngWriter::Order::Big);
//     pcapng.interface(LinkLayer::Ethernet);
//     pcapng.enhancedPacket(0, 1700000000000000, frame);
//     pcapng.close(path);
class PcapngWriter {
public:
    enum class Order { Little, Big };

    struct Interface {
        int linkType = 1;
        uint32_t snapLength = 0;
        // The if_tsresol byte: 10^-n, or 2^-n with the top bit set.
        std::optional<uint8_t> resolution = std::nullopt;
        std::optional<int64_t> offsetSeconds = std::nullopt;
    };

    void section(Order order, uint16_t major = 1, uint16_t minor = 0);
    // The interface's options come after an option of a code nobody knows.
    void interface(const Interface& interface);
    void enhancedPacket(uint32_t interfaceId, uint64_t timestamp, std::span<const uint8_t> bytes);
    void simplePacket(std::span<const uint8_t> bytes);
    void obsoletePacket(uint16_t interfaceId, uint64_t timestamp, std::span<const uint8_t> bytes);
    // Any block: its body is padded to four bytes.
    void block(uint32_t type, std::span<const uint8_t> body);

    // The file so far; the next block starts at bytes().size().
    std::vector<uint8_t>& bytes() { return bytes_; }

    bool close(const std::string& path) const;

private:
    void put16(uint16_t value);
    void put32(uint32_t value);
    void putBytes(std::span<const uint8_t> bytes);
    std::vector<uint8_t> encode64(uint64_t value) const;
    void pad();
    void option(uint16_t code, std::span<const uint8_t> value);
    void putStampedPacket(uint64_t timestamp, std::span<const uint8_t> bytes);
    // Writes the block's head; end() then writes the length at both ends.
    size_t begin(uint32_t type);
    void end(size_t start);

    std::vector<uint8_t> bytes_;
    Order order_ = Order::Little;
};
