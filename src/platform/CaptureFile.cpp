/*
 * Opens a capture through CaptureInput, chooses the pcapng or pcap record reader by the first four
 * bytes, and refuses an unsupported first link type. next then skips every record that holds no
 * IPv4 datagram. next needs a successful open, since it reads through records_. The readers write
 * their errors into error_ directly.
 */
#include "platform/CaptureFile.h"

#include "platform/CaptureInput.h"
#include "platform/CaptureTruncation.h"
#include "platform/LinkLayer.h"
#include "platform/PcapRecords.h"
#include "platform/PcapngRecords.h"

#include <pcap/pcap.h>

#include <cstring>

namespace {

constexpr size_t magicSize = 4;

std::string unsupportedLinkType(int linkType)
{
    const char* name = pcap_datalink_val_to_name(linkType);
    return "unsupported link type " + std::to_string(linkType)
        + (name != nullptr ? std::string(" (") + name + ")" : std::string());
}

} // namespace

CaptureFile::CaptureFile() = default;
CaptureFile::~CaptureFile() = default;

bool CaptureFile::open(const std::string& path)
{
    input_ = CaptureInput::open(path, error_);
    return input_ != nullptr && openRecords();
}

// The first four bytes tell the format.
bool CaptureFile::openRecords()
{
    const auto magic = input_->peek(magicSize);
    if (magic.size() < magicSize) {
        // A two-byte file, for example, is described as a 4-byte file header cut at 2.
        error_ = CaptureTruncation::describe(*input_, "the file header", magicSize, magic.size());
        return false;
    }
    uint32_t first = 0;
    std::memcpy(&first, magic.data(), magicSize);
    // Anything other than the pcapng section type, read in host order, goes to the pcap reader,
    // which may refuse it in turn.
    if (first == PcapngRecords::sectionHeaderType)
        records_ = PcapngRecords::open(*input_, error_);
    else
        records_ = PcapRecords::open(*input_, error_);
    // Only the first link type is checked here; next passes over frames whose link type is not
    // supported.
    if (records_ && !LinkLayer::IsSupported(records_->linkType())) {
        error_ = unsupportedLinkType(records_->linkType());
        records_.reset();
    }
    return records_ != nullptr;
}

CaptureFile::Status CaptureFile::next(Datagram& datagram)
{
    CaptureRecord record;
    for (;;) {
        const auto status = records_->next(record, error_);
        if (status == CaptureRecords::Status::End)
            return Status::End;
        if (status == CaptureRecords::Status::Failed)
            return Status::Failed;
        const auto ipv4 = LinkLayer::Ipv4Datagram(record.linkType, record.frame);
        if (ipv4) {
            datagram.time = record.time;
            datagram.bytes = *ipv4;
            return Status::Datagram;
        }
    }
}

int64_t CaptureFile::position() const
{
    return input_ ? input_->position() : 0;
}

int64_t CaptureFile::size() const
{
    return input_ ? input_->size() : 0;
}
