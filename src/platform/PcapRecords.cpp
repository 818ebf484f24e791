/*
 * Reads classic pcap files from a CaptureInput. open() peeks the file header, takes the byte order
 * and time kind from its first word, checks the version, and keeps the snap length, link type and
 * record header size. next() then peeks one record at a time, checks its lengths and hands back a
 * frame that points into the input's bytes. The input moves forward only once a whole header or
 * record is present, so a truncated piece is reported and not consumed.
 */
#include "platform/PcapRecords.h"

#include "platform/CaptureInput.h"
#include "platform/CaptureTruncation.h"

namespace {

constexpr size_t fileHeaderSize = 24;
// The upper bits of the link type field say how long a frame check sequence is.
constexpr uint32_t linkTypeMask = 0x03FFFFFF;

struct MagicKind {
    bool nanoseconds = false;
    bool extended = false;
};

// Fills kind whatever the magic, so after a failed first try it is the byte-swapped second call
// that sets it.
bool kindOf(uint32_t magic, MagicKind& kind)
{
    kind = {magic == PcapRecords::nanosecondMagic, magic == PcapRecords::extendedMagic};
    return magic == PcapRecords::magic || kind.nanoseconds || kind.extended;
}

} // namespace

std::unique_ptr<PcapRecords> PcapRecords::open(CaptureInput& input, std::string& error)
{
    const auto header = input.peek(fileHeaderSize);
    if (header.size() < fileHeaderSize) {
        error = CaptureTruncation::describe(input, "the file header", fileHeaderSize, header.size());
        return nullptr;
    }
    const uint32_t raw = FileByteOrder().u32(header.data());
    MagicKind kind;
    const bool swapped = !kindOf(raw, kind);
    // A magic that matches only once swapped means every later field of the file is in the other
    // byte order.
    if (swapped && !kindOf(__builtin_bswap32(raw), kind)) {
        error = "unknown file format";
        return nullptr;
    }
    std::unique_ptr<PcapRecords> records(new PcapRecords(input, FileByteOrder(swapped)));
    const FileByteOrder& order = records->order_;
    const uint16_t major = order.u16(header.data() + 4);
    const uint16_t minor = order.u16(header.data() + 6);
    // Versions 2.0 to 2.4 are read.
    if (major != 2 || minor > 4) {
        error = "unsupported pcap file version " + std::to_string(major) + "." + std::to_string(minor);
        return nullptr;
    }
    // In version 2.3, a record whose captured length exceeds its original one (say 1500 against
    // 60) is taken to hold 60 bytes; before 2.3 the original length is always used.
    records->lengthsSwapped_ = minor < 3;
    records->lengthsMaybeSwapped_ = minor == 3;
    // A snap length of 0, or of the maximum or more, leaves the default maximum in place.
    const uint32_t snapLength = order.u32(header.data() + 16);
    if (snapLength != 0 && snapLength < maximumCaptureLength)
        records->snapLength_ = snapLength;
    records->linkType_ = int(order.u32(header.data() + 20) & linkTypeMask);
    records->nanoseconds_ = kind.nanoseconds;
    // The extended header's eight extra bytes are never read; the frame simply starts after them.
    records->recordHeaderSize_ = kind.extended ? 24 : 16;
    input.skip(fileHeaderSize);
    return records;
}

CaptureRecords::Status PcapRecords::next(CaptureRecord& record, std::string& error)
{
    const auto header = input_.peek(recordHeaderSize_);
    // Only an empty peek with no input failure is a clean end; a failure is reported as a
    // truncation.
    if (header.empty() && input_.failure().empty())
        return Status::End;
    ++records_;
    if (header.size() < recordHeaderSize_) {
        error = CaptureTruncation::describe(input_, "the header of " + CaptureTruncation::record(records_),
                                            recordHeaderSize_, header.size());
        return Status::Failed;
    }
    const uint32_t seconds = order_.u32(header.data());
    const uint32_t fraction = order_.u32(header.data() + 4);
    uint32_t captured = order_.u32(header.data() + 8);
    const uint32_t original = order_.u32(header.data() + 12);
    if (lengthsSwapped_ || (lengthsMaybeSwapped_ && captured > original))
        captured = original;
    // Checked before the record is peeked, so a damaged length never asks the input for more than
    // this.
    if (captured > maximumCaptureLength) {
        error = CaptureTruncation::record(records_) + " at byte " + std::to_string(input_.position())
            + " claims " + std::to_string(captured) + " captured bytes, more than the "
            + std::to_string(maximumCaptureLength) + " any record may hold: the file is damaged";
        return Status::Failed;
    }
    const size_t whole = recordHeaderSize_ + captured;
    const auto bytes = input_.peek(whole);
    if (bytes.size() < whole) {
        error = CaptureTruncation::describe(input_, CaptureTruncation::record(records_), whole, bytes.size());
        return Status::Failed;
    }
    input_.skip(whole);
    record.linkType = linkType_;
    record.time.tv_sec = seconds;
    // Nanosecond fractions lose their last three digits: 123456789 becomes 123456.
    record.time.tv_usec = nanoseconds_ ? fraction / 1000 : fraction;
    // A record longer than the file's snap length was cut to it when captured.
    record.frame = bytes.subspan(recordHeaderSize_, std::min(captured, snapLength_));
    return Status::Record;
}
