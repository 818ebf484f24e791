#include "platform/CaptureFile.h"

#include "platform/LinkLayer.h"

#include <pcap/pcap.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
constexpr size_t readBufferSize = 1 << 20;
} // namespace

CaptureFile::~CaptureFile()
{
    if (handle_ != nullptr)
        pcap_close(handle_);
}

bool CaptureFile::open(const std::string& path)
{
    FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error_ = std::strerror(errno);
        return false;
    }
    // libpcap reads a few bytes at a time through the stream: a large buffer
    // turns a quarter of a million reads per gigabyte into a thousand.
    readBuffer_ = std::make_unique<char[]>(readBufferSize);
    std::setvbuf(file, readBuffer_.get(), _IOFBF, readBufferSize);
    char message[PCAP_ERRBUF_SIZE] = {};
    handle_ = pcap_fopen_offline(file, message);
    if (handle_ == nullptr) {
        if (file != stdin)
            std::fclose(file);
        error_ = message;
        return false;
    }
    linkType_ = pcap_datalink(handle_);
    if (!LinkLayer::IsSupported(linkType_)) {
        const char* name = pcap_datalink_val_to_name(linkType_);
        error_ = "unsupported link type " + std::to_string(linkType_)
            + (name != nullptr ? std::string(" (") + name + ")" : std::string());
        pcap_close(handle_);
        handle_ = nullptr;
        return false;
    }
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode))
        size_ = info.st_size;
    return true;
}

CaptureFile::Status CaptureFile::next(Datagram& datagram)
{
    for (;;) {
        pcap_pkthdr* header = nullptr;
        const u_char* frame = nullptr;
        const int result = pcap_next_ex(handle_, &header, &frame);
        if (result == PCAP_ERROR_BREAK)
            return Status::End;
        if (result != 1) {
            error_ = pcap_geterr(handle_);
            return Status::Failed;
        }
        const auto ipv4 = LinkLayer::Ipv4Datagram(linkType_, {frame, header->caplen});
        if (ipv4) {
            datagram.time = header->ts;
            datagram.bytes = *ipv4;
            return Status::Datagram;
        }
    }
}

int64_t CaptureFile::position() const
{
    FILE* file = pcap_file(handle_);
    return file != nullptr ? ftell(file) : 0;
}
