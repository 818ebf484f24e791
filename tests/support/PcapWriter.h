#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <string>

// Writes a classic pcap file for tests: the global header with a chosen link
// type, then one record per add(). Little-endian, like files written on x86.
//
//     PcapWriter pcap(dir.filePath("a.pcap").toStdString(), LinkLayer::Ethernet);
//     pcap.add(1700000000, 250000, Frames::EthernetTcp(...));
//     pcap.close();
class PcapWriter {
public:
    // Nano files carry nanoseconds in the second timestamp field.
    enum class Precision { Micro, Nano };

    static constexpr uint32_t defaultSnapLength = 262144;

    PcapWriter(const std::string& path, int linkType, Precision precision = Precision::Micro,
               uint32_t snapLength = defaultSnapLength);
    ~PcapWriter();
    PcapWriter(const PcapWriter&) = delete;
    PcapWriter& operator=(const PcapWriter&) = delete;

    // One record holding all of bytes; fraction is micro- or nanoseconds, as
    // chosen at construction.
    void add(uint32_t seconds, uint32_t fraction, std::span<const uint8_t> bytes);
    // One record that says the frame on the wire was originalLength bytes long
    // while only bytes were kept (a capture with a short snap length).
    void add(uint32_t seconds, uint32_t fraction, std::span<const uint8_t> bytes, uint32_t originalLength);

    // Flushes and closes the file; true when everything was written. The
    // destructor closes too, for writers whose result is not checked.
    bool close();

    // Bytes written so far (header included): the offset of the next record.
    uint64_t size() const { return size_; }

private:
    void put32(uint32_t value);
    void put16(uint16_t value);

    std::ofstream out_;
    uint64_t size_ = 0;
};
