// Writes a small pcap (Ethernet) holding one HTTP GET per URL given, from
// 127.0.0.1 to the URL's host and port, as a browser on this machine sends
// them: the input of a whole-process download benchmark.
//
// Usage: bench-request-capture CAPTURE URL...
//   each URL is http://127.0.0.1:PORT/PATH

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stores value big-endian (network order) at byte offset at; it overwrites rather than appends, so
// out must already hold at + 2 bytes.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}

// Takes the one's-complement sum of 16-bit big-endian words, folds the carries back in (0x1FFFE
// becomes 0xFFFF) and inverts it. A trailing odd byte is skipped, which does not matter for the
// 20-byte IPv4 header it is given.
uint16_t checksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    for (size_t index = 0; index + 1 < length; index += 2)
        sum += uint32_t(bytes[index] << 8 | bytes[index + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

// Ethernet + IPv4 + TCP (PSH|ACK) carrying payload, loopback to loopback.
std::vector<uint8_t> frame(uint16_t sourcePort, uint16_t port, const std::string& payload)
{
    // Ethernet (14), IPv4 (20) and TCP (20) headers start zero-filled, so the MAC addresses, the
    // IP checksum field and the TCP checksum stay zero unless set; out[12] = 0x08 with out[13] = 0
    // gives EtherType 0x0800.
    std::vector<uint8_t> out(14 + 20 + 20);
    out[12] = 0x08; // IPv4
    uint8_t* ip = out.data() + 14;
    // Version 4 with a 5-word (20-byte) header, so there are no options.
    ip[0] = 0x45;
    // The IPv4 total length counts both headers and the payload but not Ethernet: a 60-byte
    // request gives 100.
    const size_t total = 40 + payload.size();
    ip[2] = uint8_t(total >> 8);
    ip[3] = uint8_t(total);
    // TTL 64; protocol 6 is TCP.
    ip[8] = 64;
    ip[9] = 6;
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(ip + 12, loopback, 4);
    std::memcpy(ip + 16, loopback, 4);
    // Computed last, after every other header field is set and while the checksum field is still
    // zero.
    put16(out, 14 + 10, checksum(ip, 20));
    put16(out, 34, sourcePort);
    put16(out, 36, port);
    // Sets the low bytes of the sequence and acknowledgement numbers, making both 1.
    out[34 + 7] = 1;
    out[34 + 11] = 1;
    // Data offset 5 words (no TCP options); 0x18 sets PSH and ACK.
    out[34 + 12] = 0x50;
    out[34 + 13] = 0x18;
    put16(out, 34 + 14, 65535);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Writes in host byte order, as does the global header; pcap readers tell the order from the magic
// number.
void write32(FILE* file, uint32_t value) { std::fwrite(&value, 4, 1, file); }

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench-request-capture CAPTURE URL...\n");
        return 2;
    }
    FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    // Magic, version 2.4 packed as two 16-bit halves (major in the low half), zone and sigfigs 0,
    // snapshot length 262144, link type 1 (Ethernet).
    const uint32_t header[] = {0xA1B2C3D4, 0x00040002, 0, 0, 262144, 1};
    std::fwrite(header, sizeof header, 1, file);
    // Each URL gets the next source port, so every request is its own flow.
    uint16_t sourcePort = 40000;
    for (int index = 2; index < argc; ++index) {
        const std::string url = argv[index];
        const std::string prefix = "http://127.0.0.1:";
        // Searches after the prefix, so the slash found is the one that ends the port.
        const size_t slash = url.find('/', prefix.size());
        if (url.compare(0, prefix.size(), prefix) != 0 || slash == std::string::npos) {
            std::fprintf(stderr, "bench-request-capture: not http://127.0.0.1:PORT/PATH: %s\n", url.c_str());
            return 2;
        }
        const std::string hostPort = url.substr(7, slash - 7);
        // std::stoul throws if no digits follow the colon, and the cast keeps only 16 bits, so
        // 70000 becomes 4464.
        const uint16_t port = uint16_t(std::stoul(url.substr(prefix.size(), slash - prefix.size())));
        const std::string request = "GET " + url.substr(slash) + " HTTP/1.1\r\nHost: " + hostPort
            + "\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\nConnection: keep-alive\r\n\r\n";
        const std::vector<uint8_t> bytes = frame(sourcePort++, port, request);
        // Record header: a fixed seconds value, with the argument index as microseconds so the
        // records stay in order, then the captured and original lengths, both the whole frame.
        write32(file, 1700000000);
        write32(file, uint32_t(index));
        write32(file, uint32_t(bytes.size()));
        write32(file, uint32_t(bytes.size()));
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    return std::fclose(file) == 0 ? 0 : 1;
}
