// Writes a large synthetic capture (pcap, Ethernet) with a realistic traffic
// mix, and beside it the media URLs it holds, one per line, in the order
// strandle-scan should print them.
//
// Usage: bench-make-capture CAPTURE URLS [PACKETS]
//
// The seed is fixed and the random generator is our own (the standard
// distributions differ between libraries), so the same arguments give the
// same bytes on every machine and timings from different runs compare.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Fixed, so the same arguments always give the same capture; changing it changes every byte
// written and every URL listed.
constexpr uint64_t seed = 0x5354524E444C4531; // any constant will do
// Used when PACKETS is left out.
constexpr uint64_t defaultPackets = 1'000'000;
// Every record's time stamp is this many seconds plus the generator's running microsecond count.
constexpr uint64_t startSeconds = 1'700'000'000; // November 2023

// xoshiro256** seeded through splitmix64.
class Random {
public:
    // Each of the four state words comes from one splitmix64 step: add the increment to value,
    // then mix the sum with two xor-shift-multiplies and a final xor-shift.
    explicit Random(uint64_t value)
    {
        for (uint64_t& word : state_) {
            value += 0x9E3779B97F4A7C15;
            uint64_t z = value;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
            word = z ^ (z >> 31);
        }
    }

    // One xoshiro256** step; the result is derived from the state as it was before the update
    // below.
    uint64_t next()
    {
        const uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
        // Taken from the old state_[1] before the xors below change it.
        const uint64_t shifted = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= shifted;
        state_[3] = std::rotl(state_[3], 45);
        return result;
    }

    // In [low, high]; the modulo bias is far below anything a timing shows.
    uint32_t between(uint32_t low, uint32_t high) { return low + uint32_t(next() % (uint64_t(high) - low + 1)); }

    // between(0, 99) has 100 outcomes, so chance(60) is true for the 60 values 0 to 59; chance(0)
    // is never true and chance(100) always is.
    bool chance(uint32_t percent) { return between(0, 99) < percent; }

    // Each next() call gives 8 bytes; the last call copies only what is left, e.g. size 172 takes
    // 21 whole words and 4 bytes of a 22nd.
    void fill(uint8_t* out, size_t size)
    {
        for (size_t i = 0; i < size; i += 8) {
            const uint64_t word = next();
            std::memcpy(out + i, &word, std::min<size_t>(8, size - i));
        }
    }

    // All digits come from one next() call, lowest four bits first; callers ask for at most 16,
    // which is all a 64-bit word holds.
    std::string hex(int digits)
    {
        static constexpr char hexDigits[] = "0123456789abcdef";
        std::string text;
        uint64_t word = next();
        for (int i = 0; i < digits; ++i, word >>= 4)
            text += hexDigits[word & 0xF];
        return text;
    }

private:
    std::array<uint64_t, 4> state_ {};
};

using Address = std::array<uint8_t, 4>;

// One TCP connection; the sequence numbers advance with the data sent so
// that dissectors which follow streams see believable conversations.
struct Flow {
    Address client {};
    Address server {};
    uint16_t clientPort = 0;
    uint16_t serverPort = 0;
    // The next sequence number each side sends; tcpFrame advances it by the payload size and also
    // sends it as the other side's acknowledgement number.
    uint32_t clientSeq = 0;
    uint32_t serverSeq = 0;
};

// Network byte order: high byte first.
void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, uint16_t(value >> 16));
    put16(out, uint16_t(value));
}

// Overwrites two bytes already written, used to patch a checksum in after the bytes it covers are
// in place.
void set16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}

// Ones'-complement sum of big-endian 16-bit words, carries left above bit 16 for folded; an odd
// last byte counts as the high byte of a zero-padded word. The sum argument lets a pseudo header's
// sum be carried in.
uint32_t sumWords(const uint8_t* bytes, size_t size, uint32_t sum = 0)
{
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += uint32_t(bytes[i] << 8 | bytes[i + 1]);
    if (size % 2 != 0)
        sum += uint32_t(bytes[size - 1] << 8);
    return sum;
}

// Adds the carries back in until none remain, then complements; e.g. 0x1FFFE folds to 0xFFFF and
// gives 0x0000.
uint16_t folded(uint32_t sum)
{
    while (sum >> 16 != 0)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

constexpr size_t ethernetLength = 14;
// No IP options: matches the 0x45 written below.
constexpr size_t ipLength = 20;

// Builds Ethernet, IPv4 and the transport header around a payload, all
// length fields and checksums filled in. `transport` is the transport
// header with its checksum field zero.
class FrameBuilder {
public:
    // Returns frame_, which stays valid only until the next build; frame() and datagram() read the
    // same last frame. checksumAt is the offset of the checksum in the transport header: 16 for
    // TCP, 6 for UDP.
    const std::vector<uint8_t>& build(const Address& source, const Address& destination, uint8_t protocol,
                                      uint8_t ttl, const std::vector<uint8_t>& transport,
                                      std::string_view payload, size_t checksumAt)
    {
        // Ethernet and IPv4 headers first, then room for the segment.
        const size_t segment = transport.size() + payload.size();
        // Destination then source MAC address.
        static constexpr std::array<uint8_t, 12> macs = {0x02, 0, 0, 0, 0, 0x01, 0x02, 0, 0, 0, 0, 0x02};
        header_.assign(macs.begin(), macs.end());
        // EtherType IPv4.
        put16(header_, 0x0800);
        header_.push_back(0x45);
        header_.push_back(0);
        // IPv4 total length: the 20-byte header plus transport header and payload.
        put16(header_, uint16_t(ipLength + segment));
        // Changes on every frame, so a frame built again for the same packet differs in its
        // header.
        put16(header_, ipId_++);
        put16(header_, 0x4000); // don't fragment
        header_.push_back(ttl);
        header_.push_back(protocol);
        // Zero while the header is summed; replaced just below.
        put16(header_, 0);
        header_.insert(header_.end(), source.begin(), source.end());
        header_.insert(header_.end(), destination.begin(), destination.end());
        // The IPv4 checksum covers only the 20 header bytes after the Ethernet header and sits at
        // offset 10 of them.
        set16(header_, ethernetLength + 10, folded(sumWords(header_.data() + ethernetLength, ipLength)));

        const size_t transportAt = header_.size();
        // header_ and frame_ are members so their storage is reused from frame to frame rather
        // than allocated per packet.
        frame_.resize(transportAt + segment);
        std::memcpy(frame_.data(), header_.data(), transportAt);
        std::memcpy(frame_.data() + transportAt, transport.data(), transport.size());
        // An empty view may carry a null pointer, which memcpy must not get even with size zero.
        if (!payload.empty())
            std::memcpy(frame_.data() + transportAt + transport.size(), payload.data(), payload.size());
        // The pseudo header: both addresses, the protocol and the segment length.
        uint32_t sum = sumWords(source.data(), 4) + sumWords(destination.data(), 4) + protocol + uint32_t(segment);
        // The transport checksum covers header and payload, seeded with the pseudo header sum; its
        // field is still zero in the copied transport bytes.
        set16(frame_, transportAt + checksumAt, folded(sumWords(frame_.data() + transportAt, segment, sum)));
        return frame_;
    }

    const std::vector<uint8_t>& frame() const { return frame_; }

    // The IPv4 datagram of the last frame, as text.
    std::string_view datagram() const
    {
        // Skips the 14 Ethernet bytes; the view points into frame_ and goes stale at the next
        // build.
        return {reinterpret_cast<const char*>(frame_.data()) + ethernetLength, frame_.size() - ethernetLength};
    }

private:
    std::vector<uint8_t> header_;
    std::vector<uint8_t> frame_;
    uint16_t ipId_ = 1;
};

class PcapWriter {
public:
    explicit PcapWriter(FILE* file)
        : file_(file)
    {
        // Written little-endian like every field here, so readers tell the byte order and
        // microsecond resolution from it.
        put32le(0xA1B2C3D4); // microsecond time stamps
        // Format version 2.4.
        put16le(2);
        put16le(4);
        put32le(0); // time zone
        put32le(0); // accuracy
        put32le(65535); // snapshot length
        // Link type 1: Ethernet frames.
        put32le(1); // Ethernet
    }

    // Record header: seconds, microseconds, captured length and original length, the last two
    // equal because whole frames are kept. E.g. micros 2,500,000 gives startSeconds + 2 and
    // 500000.
    void frame(uint64_t micros, const std::vector<uint8_t>& bytes)
    {
        put32le(uint32_t(startSeconds + micros / 1'000'000));
        put32le(uint32_t(micros % 1'000'000));
        put32le(uint32_t(bytes.size()));
        put32le(uint32_t(bytes.size()));
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        // 16 bytes of record header plus the frame.
        written_ += 16 + bytes.size();
        // Writes in pieces of about 1 MiB rather than one fwrite per frame.
        if (buffer_.size() >= (1 << 20))
            flush();
    }

    // True only if the stream reports no error after the last bytes are flushed; the separate
    // fwrite calls are judged through ferror here.
    bool finish()
    {
        flush();
        return std::fflush(file_) == 0 && std::ferror(file_) == 0;
    }

    uint64_t written() const { return written_; }

private:
    void put16le(uint16_t value)
    {
        buffer_.push_back(uint8_t(value));
        buffer_.push_back(uint8_t(value >> 8));
    }
    void put32le(uint32_t value)
    {
        put16le(uint16_t(value));
        put16le(uint16_t(value >> 16));
    }
    void flush()
    {
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
        buffer_.clear();
    }

    FILE* file_;
    std::vector<uint8_t> buffer_;
    // Starts at 24, the size of the global header written by the constructor.
    uint64_t written_ = 24;
};

// Count is not a packet kind; it only sizes the arrays below.
enum class Kind { Bulk, Tls, Ack, Dns, OtherUdp, MediaGet, OtherGet, Response, Count };

// Packets per thousand. Bulk data dominates the bytes, as on a real link;
// the HTTP kinds are few but are the only ones the detector works on.
constexpr std::array<uint32_t, size_t(Kind::Count)> perThousand = {520, 150, 120, 60, 40, 20, 50, 40};
// Same order as Kind; summary prints them by index.
constexpr std::array<const char*, size_t(Kind::Count)> kindNames = {
    "bulk TCP data", "TLS records", "pure ACKs", "DNS", "other UDP", "media GETs", "other GETs", "HTTP responses"};

constexpr std::string_view userAgent = "Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0";

class Generator {
public:
    // The flows are drawn in this order from random_, so reordering these calls changes the whole
    // capture. Port 80 is listed three times so about three in four HTTP flows use it.
    Generator(PcapWriter& writer, FILE* urls)
        : writer_(writer)
        , urls_(urls)
        , random_(seed)
    {
        makeFlows(httpFlows_, 64, {80, 80, 80, 8080});
        makeFlows(tlsFlows_, 64, {443});
        makeFlows(otherFlows_, 32, {22, 873, 5001, 9000});
    }

    // The shares in perThousand add up to 1000, so walking them with a roll in [0, 999] always
    // stops on a real kind. E.g. roll 700: 700 - 520 = 180, 180 - 150 = 30, and 30 < 120 picks
    // pure ACKs.
    void packet()
    {
        uint32_t roll = random_.between(0, 999);
        size_t kind = 0;
        while (roll >= perThousand[kind])
            roll -= perThousand[kind++];
        ++counts_[kind];
        switch (Kind(kind)) {
        case Kind::Bulk: bulk(); break;
        case Kind::Tls: tls(); break;
        case Kind::Ack: ack(); break;
        case Kind::Dns: dns(); break;
        case Kind::OtherUdp: otherUdp(); break;
        case Kind::MediaGet: mediaGet(); break;
        case Kind::OtherGet: otherGet(); break;
        case Kind::Response: response(); break;
        case Kind::Count: break;
        }
    }

    void summary(FILE* out) const
    {
        for (size_t i = 0; i < counts_.size(); ++i)
            std::fprintf(out, "  %-15s %9llu\n", kindNames[i], static_cast<unsigned long long>(counts_[i]));
        std::fprintf(out, "  %-15s %9llu\n", "media URLs", static_cast<unsigned long long>(mediaUrls_));
    }

private:
    void makeFlows(std::vector<Flow>& flows, size_t count, std::initializer_list<uint16_t> ports)
    {
        const std::vector<uint16_t> serverPorts(ports);
        for (size_t i = 0; i < count; ++i) {
            Flow flow;
            // Documentation address ranges: clients in 192.0.2/24, servers in 198.51.100/24 and 203.0.113/24.
            flow.client = {192, 0, 2, uint8_t(random_.between(10, 250))};
            flow.server = random_.chance(50) ? Address {198, 51, 100, uint8_t(random_.between(1, 254))}
                                             : Address {203, 0, 113, uint8_t(random_.between(1, 254))};
            flow.clientPort = uint16_t(random_.between(32768, 60999));
            // Uniform over the listed ports, repeats included.
            flow.serverPort = serverPorts[random_.between(0, uint32_t(serverPorts.size() - 1))];
            // Each flow starts both directions at a random sequence number.
            flow.clientSeq = uint32_t(random_.next());
            flow.serverSeq = uint32_t(random_.next());
            flows.push_back(flow);
        }
    }

    // Uniform index; every flow list is filled in the constructor, so none is empty.
    Flow& pick(std::vector<Flow>& flows) { return flows[random_.between(0, uint32_t(flows.size() - 1))]; }

    // Time advances 1 to 40 µs per packet, about 20.5 µs on average, so the default million
    // packets span roughly 20 s.
    void emit(const std::vector<uint8_t>& frame)
    {
        micros_ += random_.between(1, 40);
        writer_.frame(micros_, frame);
    }

    // A TCP segment with the 12-byte time stamp option, as Linux sends them.
    const std::vector<uint8_t>& tcpFrame(Flow& flow, bool toServer, uint8_t flags, std::string_view payload)
    {
        transport_.clear();
        put16(transport_, toServer ? flow.clientPort : flow.serverPort);
        put16(transport_, toServer ? flow.serverPort : flow.clientPort);
        // A reference: the old value is written first, then advanced for the next segment in this
        // direction; a pure ACK leaves it unchanged.
        uint32_t& seq = toServer ? flow.clientSeq : flow.serverSeq;
        put32(transport_, seq);
        put32(transport_, toServer ? flow.serverSeq : flow.clientSeq);
        seq += uint32_t(payload.size());
        // Data offset of 8 words: 20 header bytes plus the 12-byte option.
        transport_.push_back(8 << 4); // 32-byte header
        // The callers pass 0x10 (ACK) or 0x18 (PSH and ACK).
        transport_.push_back(flags);
        put16(transport_, uint16_t(random_.between(500, 2000)));
        // Checksum, filled in by build at offset 16; the next field is the urgent pointer.
        put16(transport_, 0);
        put16(transport_, 0);
        put32(transport_, 0x0101080A); // NOP, NOP, time stamps
        // Time stamp value in milliseconds, and an echo reply 20 less.
        put32(transport_, uint32_t(micros_ / 1000));
        put32(transport_, uint32_t(micros_ / 1000 - 20));
        // Client side always 64; the server side varies from 48 to 58.
        const uint8_t ttl = toServer ? 64 : uint8_t(random_.between(48, 58));
        return builder_.build(toServer ? flow.client : flow.server, toServer ? flow.server : flow.client, 6, ttl,
                              transport_, payload, 16);
    }

    const std::vector<uint8_t>& udpFrame(const Address& source, uint16_t sourcePort, const Address& destination,
                                         uint16_t destinationPort, std::string_view payload)
    {
        transport_.clear();
        put16(transport_, sourcePort);
        put16(transport_, destinationPort);
        // UDP length: 8 header bytes plus payload; the checksum after it is filled in by build at
        // offset 6.
        put16(transport_, uint16_t(8 + payload.size()));
        put16(transport_, 0);
        return builder_.build(source, destination, 17, 64, transport_, payload, 6);
    }

    // Reuses payload_'s storage; the view is valid until payload_ changes.
    std::string_view randomPayload(size_t size)
    {
        payload_.resize(size);
        random_.fill(reinterpret_cast<uint8_t*>(payload_.data()), size);
        return payload_;
    }

    // Random bytes hold a request line or a redirect header about once in a
    // few gigabytes; such a packet would add a URL that the list lacks, so
    // it is drawn again.
    bool holdsMarker() const
    {
        // Searches the whole IP datagram, so header bytes that happen to spell a marker count too.
        const std::string_view text = builder_.datagram();
        return text.find("GET /") != std::string_view::npos || text.find("Location: ") != std::string_view::npos;
    }

    void bulk()
    {
        // 60 % on HTTP flows, the rest on the other TCP flows; always server to client.
        Flow& flow = random_.chance(60) ? pick(httpFlows_) : pick(otherFlows_);
        // Saved so that a redraw can undo the sequence numbers tcpFrame advanced.
        const Flow before = flow;
        // Full-size segments, with now and then the short one that ends a burst.
        const size_t size = random_.chance(90) ? 1448 : random_.between(200, 1447);
        for (;;) {
            // Each pass draws new random bytes, so the loop ends as soon as one draw lacks both
            // markers.
            tcpFrame(flow, false, 0x10, randomPayload(size));
            if (!holdsMarker())
                break;
            flow = before;
        }
        emit(builder_.frame());
    }

    void tls()
    {
        Flow& flow = pick(tlsFlows_);
        const Flow before = flow;
        // One record in five goes to the server, with a smaller size.
        const bool toServer = random_.chance(20);
        const size_t size = toServer ? random_.between(40, 600) : random_.chance(60) ? 1448 : random_.between(40, 1448);
        for (;;) {
            randomPayload(size);
            // Application data record header; a full segment's record runs on into the next ones.
            const size_t record = size == 1448 ? 16384 + 17 : size - 5;
            // TLS application data, record version 3.3.
            payload_[0] = 0x17;
            payload_[1] = 0x03;
            payload_[2] = 0x03;
            payload_[3] = char(record >> 8);
            payload_[4] = char(record & 0xFF);
            tcpFrame(flow, toServer, 0x18, payload_);
            if (!holdsMarker())
                break;
            flow = before;
        }
        emit(builder_.frame());
    }

    void ack()
    {
        // Half the ACKs go to HTTP flows, then 60 % of the rest to TLS flows (30 % overall) and
        // the remaining 20 % to other flows; the second chance is drawn only when the first fails.
        std::vector<Flow>& flows = random_.chance(50) ? httpFlows_ : random_.chance(60) ? tlsFlows_ : otherFlows_;
        emit(tcpFrame(pick(flows), true, 0x10, {}));
    }

    void dns()
    {
        static constexpr std::array<std::string_view, 6> names = {
            "www.example.com", "static.example.org", "api.example.com",
            "cdn3.example.com", "media4.example.net", "mail.example.org"};
        const Address resolver = {198, 51, 100, 53};
        const Address client = {192, 0, 2, uint8_t(random_.between(10, 250))};
        const uint16_t clientPort = uint16_t(random_.between(32768, 60999));
        const bool answer = random_.chance(50);
        const bool ipv6 = random_.chance(30);
        std::vector<uint8_t> message;
        put16(message, uint16_t(random_.next()));
        // A standard response with recursion, or a query asking for recursion.
        put16(message, answer ? 0x8180 : 0x0100);
        put16(message, 1);
        // Answer count 1 only in a response; the put32 then zeroes both the authority and
        // additional counts.
        put16(message, answer ? 1 : 0);
        put32(message, 0);
        std::string_view name = names[random_.between(0, uint32_t(names.size() - 1))];
        // Each dot-separated label is written as its length then its text, e.g. "api.example.com"
        // becomes 3 api 7 example 3 com, closed by the zero byte after the loop.
        for (size_t dot; !name.empty(); name.remove_prefix(dot == name.npos ? name.size() : dot + 1)) {
            dot = name.find('.');
            const std::string_view label = name.substr(0, dot);
            message.push_back(uint8_t(label.size()));
            message.insert(message.end(), label.begin(), label.end());
        }
        message.push_back(0);
        // Type AAAA or A, then class IN.
        put16(message, ipv6 ? 28 : 1);
        put16(message, 1);
        if (answer) {
            // Offset 12 is where the question name starts, right after the 12-byte header.
            put16(message, 0xC00C); // the name again, by pointer
            put16(message, ipv6 ? 28 : 1);
            put16(message, 1);
            put32(message, random_.between(30, 3600));
            put16(message, ipv6 ? 16 : 4);
            for (int i = 0; i < (ipv6 ? 16 : 4); ++i)
                message.push_back(uint8_t(random_.next()));
        }
        payload_.assign(message.begin(), message.end());
        // Answers go from port 53 to the client, queries the other way.
        emit(answer ? udpFrame(resolver, 53, client, clientPort, payload_)
                    : udpFrame(client, clientPort, resolver, 53, payload_));
    }

    void otherUdp()
    {
        const Address client = {192, 0, 2, uint8_t(random_.between(10, 250))};
        const Address server = {203, 0, 113, uint8_t(random_.between(1, 254))};
        // Drawn once, outside the loop, so a redraw keeps the same kind and ports and changes only
        // the random bytes.
        const uint32_t roll = random_.between(0, 99);
        for (;;) {
            if (roll < 50) {
                // QUIC short-header packets: random bytes but for the first.
                randomPayload(random_.between(1200, 1350));
                // Keeps the low six bits, sets 0x40 and clears the top bit, which marks a short
                // header.
                payload_[0] = char(0x40 | (payload_[0] & 0x3F));
                udpFrame(server, 443, client, 50000 + uint16_t(roll), payload_);
            } else if (roll < 85) {
                // RTP, G.711 audio: 12-byte header and 160 samples.
                randomPayload(172);
                // RTP version 2, payload type 0.
                payload_[0] = char(0x80);
                payload_[1] = 0;
                udpFrame(server, 5004, client, 5004, payload_);
            } else {
                randomPayload(48);
                payload_[0] = 0x23; // NTP v4 client request
                udpFrame(client, 123, server, 123, payload_);
            }
            if (!holdsMarker())
                break;
        }
        emit(builder_.frame());
    }

    static std::string request(std::string_view host, std::string_view path, std::string_view referer)
    {
        std::string text = "GET ";
        text += path;
        text += " HTTP/1.1\r\nHost: ";
        text += host;
        text += "\r\nUser-Agent: ";
        text += userAgent;
        text += "\r\nAccept: */*\r\nAccept-Language: en-US,en;q=0.5\r\nAccept-Encoding: gzip, deflate\r\n";
        if (!referer.empty()) {
            text += "Referer: ";
            text += referer;
            text += "\r\n";
        }
        text += "Connection: keep-alive\r\n\r\n";
        return text;
    }

    // mediaGet and response number their URLs from this count, so a URL is listed right after the
    // frame that holds it, in capture order.
    void mediaUrl(const std::string& url)
    {
        std::fputs((url + "\n").c_str(), urls_);
        ++mediaUrls_;
    }

    // A frame strandle-scan must report. Header bytes are random enough to
    // spell one of the words that make it pass a packet over (about never):
    // then the frame is built again with the next IP identification.
    void emitMedia(Flow& flow, bool toServer, const std::string& text)
    {
        const Flow before = flow;
        for (;;) {
            tcpFrame(flow, toServer, 0x18, text);
            const std::string_view datagram = builder_.datagram();
            if (datagram.find("Error") == datagram.npos && datagram.find("scanscout") == datagram.npos)
                break;
            flow = before;
        }
        emit(builder_.frame());
    }

    // n is the number of media URLs so far, redirects included. E.g. n = 10 takes form 2: host
    // cdn0.example.com and path /movies/ plus 8 hex digits plus /film10.mp4.
    void mediaGet()
    {
        const uint64_t n = mediaUrls_;
        const std::string number = std::to_string(n);
        std::string host;
        std::string path;
        switch (n % 8) {
        case 0: host = "media" + std::to_string(n % 7) + ".example.net"; path = "/videos/clip" + number + ".flv"; break;
        case 1: host = "music.example.org"; path = "/audio/album" + std::to_string(n / 10) + "/track" + number + ".mp3"; break;
        case 2: host = "cdn" + std::to_string(n % 5) + ".example.com"; path = "/movies/" + random_.hex(8) + "/film" + number + ".mp4"; break;
        case 3: host = "r" + std::to_string(n % 9) + ".video.example.net";
                path = "/videoplayback?id=" + random_.hex(16) + "&itag=18&source=web&seq=" + number; break;
        case 4: host = "vod.example.com"; path = "/Media/Show" + number + ".MP4?start=0"; break;
        case 5: host = "stream.example.org"; path = "/clips/ep" + number + ".f4v"; break;
        case 6: host = "media.example.net"; path = "/lectures/talk" + number + ".wmv"; break;
        default: host = "podcasts.example.com"; path = "/episodes/show" + number + ".mp3?ts=" + random_.hex(8); break;
        }
        // From a random HTTP flow to its server; the URL is listed only after its frame is
        // emitted.
        emitMedia(pick(httpFlows_), true, request(host, path, "http://www.example.com/watch/" + number));
        mediaUrl("http://" + host + path);
    }

    // Pages, scripts, style sheets and pictures, which the detector filters
    // out by their ending, and API and search calls, which it examines.
    void otherGet()
    {
        // A separate counter from media URLs, so these numbers can repeat theirs.
        const std::string number = std::to_string(otherGets_++);
        std::string host = "www.example.com";
        std::string path;
        switch (random_.between(0, 7)) {
        case 0: path = "/news/article" + number + ".html"; break;
        case 1: host = "static.example.org"; path = "/static/js/app." + random_.hex(8) + ".js"; break;
        case 2: host = "static.example.org"; path = "/css/site" + number + ".css"; break;
        case 3: host = "img.example.com"; path = "/images/photo" + number + ".jpg"; break;
        case 4: host = "img.example.com"; path = "/icons/icon" + number + ".png"; break;
        case 5: host = "api.example.com"; path = "/api/v2/items/" + number + "?fields=title,price"; break;
        case 6: path = "/search?q=weather+" + number + "&lang=en"; break;
        default: path = "/"; break;
        }
        const std::string text = request(host, path, "http://www.example.com/");
        // No marker check: these packets hold a request line on purpose.
        emit(tcpFrame(pick(httpFlows_), true, 0x18, text));
    }

    void response()
    {
        const std::string number = std::to_string(responses_++);
        // 0 to 14 is a redirect to a listed media URL (15 %); 15 to 29 a 301, 30 to 69 a 200, 70
        // to 84 a 304, 85 to 94 a 404, 95 to 99 a 500.
        const uint32_t roll = random_.between(0, 99);
        std::string text;
        const auto headers = [&](std::string_view status) {
            text = "HTTP/1.1 ";
            text += status;
            text += "\r\nServer: nginx/1.22.1\r\nDate: Tue, 14 Nov 2023 22:13:20 GMT\r\n";
        };
        if (roll < 15) {
            headers("302 Found");
            // Uses the count before mediaUrl raises it, so the number is shared with mediaGet's
            // and does not repeat.
            const std::string url = "http://dl" + std::to_string(mediaUrls_ % 4) + ".example.net/files/"
                + random_.hex(12) + "/v" + std::to_string(mediaUrls_) + ".mp4";
            text += "Location: " + url + "\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n";
            emitMedia(pick(httpFlows_), false, text);
            mediaUrl(url);
            return;
        }
        if (roll < 30) {
            headers("301 Moved Permanently");
            // A redirect that is not listed as media.
            text += "Location: https://www.example.com/account/login?next=%2Fitem%2F" + number
                + "\r\nContent-Type: text/html\r\nContent-Length: 0\r\n\r\n";
        } else if (roll < 70) {
            headers("200 OK");
            const std::string body = "<!DOCTYPE html><html><head><title>Item " + number
                + "</title><link rel=\"stylesheet\" href=\"/css/site.css\"></head><body><h1>Item " + number
                + "</h1><p>" + std::string(random_.between(100, 800), 'x') + "</p></body></html>";
            // Content-Length is taken from the body just built, whose filler is 100 to 800 bytes.
            text += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size())
                + "\r\nCache-Control: max-age=60\r\n\r\n" + body;
        } else if (roll < 85) {
            headers("304 Not Modified");
            text += "ETag: \"" + random_.hex(16) + "\"\r\n\r\n";
        } else if (roll < 95) {
            headers("404 Not Found");
            text += "Content-Type: text/html\r\nContent-Length: 35\r\n\r\n<html><body>Not Found</body></html>";
        } else {
            headers("500 Internal Server Error");
            text += "Content-Length: 0\r\nConnection: close\r\n\r\n";
        }
        emit(tcpFrame(pick(httpFlows_), false, 0x18, text));
    }

    PcapWriter& writer_;
    FILE* urls_;
    Random random_;
    // Shared by all packet kinds: each frame they build replaces the last one.
    FrameBuilder builder_;
    std::vector<uint8_t> transport_;
    std::string payload_;
    std::vector<Flow> httpFlows_;
    std::vector<Flow> tlsFlows_;
    std::vector<Flow> otherFlows_;
    // Packets drawn per kind, in Kind's order, for the summary.
    std::array<uint64_t, size_t(Kind::Count)> counts_ {};
    uint64_t micros_ = 0;
    uint64_t mediaUrls_ = 0;
    uint64_t otherGets_ = 0;
    uint64_t responses_ = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    // Exit status 2 for wrong usage, 1 for a write failure.
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s CAPTURE URLS [PACKETS]\n", argv[0]);
        return 2;
    }
    uint64_t packets = defaultPackets;
    if (argc == 4) {
        const std::string_view text = argv[3];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), packets);
        // Rejects text with anything after the digits (e.g. "1e6" stops at the "e"), values that
        // overflow and zero.
        if (error != std::errc() || end != text.data() + text.size() || packets == 0) {
            std::fprintf(stderr, "%s: PACKETS must be a positive number\n", argv[0]);
            return 2;
        }
    }

    // Written under temporary names and renamed at the end, so that an
    // interrupted run never leaves a half file that looks finished.
    const std::string capturePath = argv[1];
    const std::string urlsPath = argv[2];
    const std::string captureTemporary = capturePath + ".partial";
    const std::string urlsTemporary = urlsPath + ".partial";
    FILE* capture = std::fopen(captureTemporary.c_str(), "wb");
    FILE* urls = std::fopen(urlsTemporary.c_str(), "w");
    if (capture == nullptr || urls == nullptr) {
        std::perror(capture == nullptr ? captureTemporary.c_str() : urlsTemporary.c_str());
        return 1;
    }

    // The global header goes into the buffer here, before any frame.
    PcapWriter writer(capture);
    Generator generator(writer, urls);
    for (uint64_t i = 0; i < packets; ++i)
        generator.packet();

    // Both files are checked before either is renamed.
    const bool written = writer.finish() && std::fclose(capture) == 0;
    const bool listed = std::fflush(urls) == 0 && std::ferror(urls) == 0 && std::fclose(urls) == 0;
    // Renamed only when both are complete and closed.
    if (!written || !listed || std::rename(captureTemporary.c_str(), capturePath.c_str()) != 0
        || std::rename(urlsTemporary.c_str(), urlsPath.c_str()) != 0) {
        std::fprintf(stderr, "%s: could not write %s or %s\n", argv[0], capturePath.c_str(), urlsPath.c_str());
        return 1;
    }
    // The byte count includes the global and record headers.
    std::fprintf(stderr, "%s: %llu packets, %llu bytes\n", capturePath.c_str(),
                 static_cast<unsigned long long>(packets), static_cast<unsigned long long>(writer.written()));
    generator.summary(stderr);
    return 0;
}
