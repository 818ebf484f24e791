// fuzz-seeds OUTPUT CAPTURE...: cuts sample captures into seed inputs for the
// fuzz targets, each in OUTPUT/TARGET/ under a name taken from its content
// (so a seed found twice is written once):
//   capture_file  the first 64 KiB of each capture;
//   link_layer    the link type's index and the frame, for the first frames;
//   detect        the datagrams and frames that hold a request or a redirect,
//                 one by one on both roads and all of a file's in one run;
//   names         the candidate URLs the detector saw in them.

#include "LinkTypes.h"

#include "detect/RequestScan.h"
#include "detect/VideoDetector.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

constexpr size_t captureSeedSize = 64 * 1024;
constexpr int linkLayerSeedsPerCapture = 32;
constexpr size_t detectRunSize = 64 * 1024;
constexpr std::string_view packetBreak = "\n~~~\n";

class SeedWriter {
public:
    explicit SeedWriter(fs::path root)
        : root_(std::move(root))
    {
    }

    void write(const std::string& target, std::string_view bytes)
    {
        const fs::path folder = root_ / target;
        fs::create_directories(folder);
        std::ofstream(folder / name(bytes), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

private:
    // FNV-1a: stable across runs, so a second run rewrites the same files.
    static std::string name(std::string_view bytes)
    {
        uint64_t hash = 0xcbf29ce484222325u;
        for (const char c : bytes)
            hash = (hash ^ uint8_t(c)) * 0x100000001b3u;
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        return text;
    }

    fs::path root_;
};

std::string_view asText(const uint8_t* bytes, size_t size)
{
    return {reinterpret_cast<const char*>(bytes), size};
}

void seedCaptureFile(SeedWriter& seeds, const fs::path& capture)
{
    std::ifstream in(capture, std::ios::binary);
    std::string head(captureSeedSize, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    seeds.write("capture_file", head);
}

class FrameSeeds {
public:
    FrameSeeds(SeedWriter& seeds, int linkType)
        : seeds_(seeds)
        , linkIndex_(char(std::find(fuzzLinkTypes.begin(), fuzzLinkTypes.end(), linkType) - fuzzLinkTypes.begin()))
        , linkType_(linkType)
    {
    }

    void frame(std::string_view bytes)
    {
        if (linkSeeds_++ < linkLayerSeedsPerCapture)
            seeds_.write("link_layer", std::string(1, linkIndex_) + std::string(bytes));
        const auto datagram = LinkLayer::Ipv4Datagram(
            linkType_, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        if (!datagram)
            return;
        const std::string_view text = asText(datagram->data(), datagram->size());
        if (!HoldsRequestOrRedirect(text))
            return;
        seeds_.write("detect", std::string(1, '\0') + std::string(text));
        seeds_.write("detect", std::string(1, '\1') + std::string(bytes));
        if (run_.size() + text.size() < detectRunSize)
            run_ += std::string(text) + std::string(packetBreak);
        detector_.SnifferV1_OnPacket(text);
        if (!detector_.LastURL().isEmpty())
            seeds_.write("names", std::string(1, '\0') + detector_.LastURL().toLatin1().toStdString());
    }

    void finish()
    {
        if (!run_.empty())
            seeds_.write("detect", std::string(1, '\0') + run_);
    }

private:
    SeedWriter& seeds_;
    char linkIndex_;
    int linkType_;
    int linkSeeds_ = 0;
    std::string run_;
    VideoDetector detector_ {{.handOff = [](QString&) {}, .setRotationTimer = [](bool) {}}};
};

bool seedFrames(SeedWriter& seeds, const fs::path& capture)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_open_offline(capture.c_str(), error);
    if (handle == nullptr) {
        std::fprintf(stderr, "fuzz-seeds: %s\n", error);
        return false;
    }
    if (LinkLayer::IsSupported(pcap_datalink(handle))) {
        FrameSeeds frames(seeds, pcap_datalink(handle));
        pcap_pkthdr* header = nullptr;
        const u_char* bytes = nullptr;
        while (pcap_next_ex(handle, &header, &bytes) == 1)
            frames.frame(asText(bytes, header->caplen));
        frames.finish();
    }
    pcap_close(handle);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz-seeds OUTPUT CAPTURE...\n");
        return 2;
    }
    SeedWriter seeds(argv[1]);
    bool allRead = true;
    for (int i = 2; i < argc; ++i) {
        seedCaptureFile(seeds, argv[i]);
        allRead = seedFrames(seeds, argv[i]) && allRead;
    }
    return allRead ? 0 : 1;
}
