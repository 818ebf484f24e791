/*
 * Reads pcapng files one block at a time. nextBlock() checks each block's frame and moves the
 * input past it. Along the way it takes section headers and interface descriptions into the
 * reader's state: the byte order in force and the interface table of the current section. next()
 * passes over blocks until a packet block, which readPacket() turns into a record using the
 * interface its ID names. open() reads only as far as the first interface description, to fix the
 * link type, and refuses a file whose packets come first.
 */
#include "platform/PcapngRecords.h"

#include "platform/CaptureInput.h"
#include "platform/CaptureTruncation.h"

namespace {

enum BlockType : uint32_t {
    interfaceDescription = 1,
    obsoletePacket = 2,
    simplePacket = 3,
    enhancedPacket = 6,
};

// Options of the interface description that are read; any other code is passed over by its padded
// length.
enum OptionCode : uint16_t {
    endOfOptions = 0,
    timeResolution = 9,
    timeOffset = 14,
};

// Compared in both byte orders: whichever matches decides whether the section's fields are
// swapped.
constexpr uint32_t byteOrderMagic = 0x1A2B3C4D;
constexpr size_t blockHeaderSize = 8;
constexpr size_t blockFrameSize = 12;
constexpr size_t sectionHeaderBodySize = 16;
constexpr size_t interfaceBodySize = 8;
// Enhanced and obsolete packet bodies: the fields read lie at 0, 4, 8 and 12, and the frame starts
// at 20.
constexpr size_t packetBodySize = 20;
constexpr size_t simplePacketBodySize = 4;
constexpr uint64_t microsecondsPerSecond = 1000000;

size_t padded(size_t length)
{
    return (length + 3) & ~size_t(3);
}

// Units per second of an interface's time resolution option: a power of ten,
// or of two when the top bit is set. Nothing when it does not fit 64 bits.
bool unitsPerSecond(uint8_t resolution, uint64_t& units)
{
    // The low seven bits are the exponent: 6 gives 1000000, 0x86 gives 64.
    const unsigned exponent = resolution & 0x7F;
    if (resolution & 0x80) {
        if (exponent > 63)
            return false;
        units = uint64_t(1) << exponent;
        return true;
    }
    // 10^19 still fits 64 bits and 10^20 does not, just as 2^63 is the largest power of two that
    // fits.
    if (exponent > 19)
        return false;
    units = 1;
    for (unsigned i = 0; i < exponent; ++i)
        units *= 10;
    return true;
}

} // namespace

std::unique_ptr<PcapngRecords> PcapngRecords::open(CaptureInput& input, std::string& error)
{
    std::unique_ptr<PcapngRecords> records(new PcapngRecords(input));
    Block block;
    // Section headers and blocks of other types before the first interface description are passed
    // over.
    for (;;) {
        const Status status = records->nextBlock(block, error);
        if (status == Status::Failed)
            return nullptr;
        if (status == Status::End) {
            error = "the file describes no interface, so none of its packets can be read";
            return nullptr;
        }
        if (records->isPacket(block.type)) {
            error = "a packet " + records->where(block) + " comes before any interface description";
            return nullptr;
        }
        if (block.type == interfaceDescription)
            break;
    }
    // The block that ended the loop has just been added by addInterface(), so the table is not
    // empty.
    records->firstLinkType_ = records->interfaces_.front().linkType;
    return records;
}

std::string PcapngRecords::where(const Block& block) const
{
    return "block at byte " + std::to_string(block.offset);
}

bool PcapngRecords::isPacket(uint32_t type) const
{
    return type == enhancedPacket || type == simplePacket || type == obsoletePacket;
}

CaptureRecords::Status PcapngRecords::next(CaptureRecord& record, std::string& error)
{
    Block block;
    for (;;) {
        const Status status = nextBlock(block, error);
        if (status != Status::Record)
            return status;
        if (isPacket(block.type)) {
            // Only packet blocks are counted, so errors name a record by its number among packets.
            ++records_;
            return readPacket(block, record, error) ? Status::Record : Status::Failed;
        }
    }
}

// Reads one whole block, checks its frame and moves past it; a section
// header or an interface description is taken in on the way.
CaptureRecords::Status PcapngRecords::nextBlock(Block& block, std::string& error)
{
    // Twelve bytes are peeked so that a section header's byte-order mark, after its length, comes
    // with the same peek; fewer than eight is a truncation.
    const auto head = input_.peek(blockFrameSize);
    if (head.empty() && input_.failure().empty())
        return Status::End;
    if (head.size() < blockHeaderSize) {
        error = CaptureTruncation::describe(input_, "the header of a block", blockHeaderSize, head.size());
        return Status::Failed;
    }
    block.offset = input_.position();
    // The type is read in the previous section's order; the section header's value reads the same
    // in either order, so it is recognised before its own order is known.
    block.type = order_.u32(head.data());
    if (block.type == sectionHeaderType) {
        // The section's byte order comes after its length: read it first.
        const uint32_t magic = head.size() >= blockFrameSize ? FileByteOrder().u32(head.data() + 8) : 0;
        if (magic != byteOrderMagic && magic != __builtin_bswap32(byteOrderMagic)) {
            error = "the section header " + where(block) + " has no byte-order mark";
            return Status::Failed;
        }
        // This order stays in force for every later block until the next section header.
        order_ = FileByteOrder(magic != byteOrderMagic);
    }
    const uint32_t length = order_.u32(head.data() + 4);
    // Checked before the whole block is peeked, so a damaged length never asks the input for more
    // than maximumBlockSize.
    if (length < blockFrameSize || length % 4 != 0 || length > maximumBlockSize) {
        error = "the " + where(block) + " has a length of " + std::to_string(length)
            + " bytes, which no sound block has: the file is damaged";
        return Status::Failed;
    }
    const auto whole = input_.peek(length);
    if (whole.size() < length) {
        error = CaptureTruncation::describe(input_, "the block", length, whole.size());
        return Status::Failed;
    }
    if (order_.u32(whole.data() + length - 4) != length) {
        error = "the " + where(block) + " ends with another length than it starts with: the file is damaged";
        return Status::Failed;
    }
    // The body leaves out the eight-byte header and the closing length: a 32-byte block has a
    // 20-byte body at offset 8.
    block.body = whole.subspan(blockHeaderSize, length - blockFrameSize);
    input_.skip(length);
    // Section headers and interface descriptions also answer Record; callers tell them from
    // packets by the type.
    if (block.type == sectionHeaderType)
        return startSection(block, error) ? Status::Record : Status::Failed;
    if (block.type == interfaceDescription)
        return addInterface(block, error) ? Status::Record : Status::Failed;
    return Status::Record;
}

// A new section starts with no interfaces of its own.
bool PcapngRecords::startSection(const Block& block, std::string& error)
{
    if (block.body.size() < sectionHeaderBodySize) {
        error = "the section header " + where(block) + " is too short";
        return false;
    }
    const uint16_t major = order_.u16(block.body.data() + 4);
    const uint16_t minor = order_.u16(block.body.data() + 6);
    // Versions 1.0 and 1.2 are read.
    if (major != 1 || (minor != 0 && minor != 2)) {
        error = "unsupported pcapng version " + std::to_string(major) + "." + std::to_string(minor) + " in the "
            + where(block);
        return false;
    }
    // Interface IDs of the new section count from 0 again.
    interfaces_.clear();
    return true;
}

bool PcapngRecords::addInterface(const Block& block, std::string& error)
{
    const auto body = block.body;
    if (body.size() < interfaceBodySize) {
        error = "the interface description " + where(block) + " is too short";
        return false;
    }
    Interface interface;
    interface.linkType = order_.u16(body.data());
    interface.snapLength = order_.u32(body.data() + 4);
    // Each option is a code word and a length word, then its value padded to four bytes; a
    // one-byte value at 8 moves the next option to 16.
    for (size_t at = interfaceBodySize; at + 4 <= body.size();) {
        const uint16_t code = order_.u16(body.data() + at);
        const uint16_t length = order_.u16(body.data() + at + 2);
        if (code == endOfOptions)
            break;
        if (at + 4 + length > body.size()) {
            error = "an option of the interface description " + where(block) + " runs past its end";
            return false;
        }
        const uint8_t* value = body.data() + at + 4;
        // A time resolution option with an empty value is passed over and keeps the default of
        // 1000000 units per second.
        if (code == timeResolution && length >= 1 && !unitsPerSecond(value[0], interface.unitsPerSecond)) {
            error = "the interface description " + where(block) + " has a time resolution beyond 64 bits";
            return false;
        }
        // A shorter offset option is passed over; the offset is taken as signed whole seconds.
        if (code == timeOffset && length >= 8)
            interface.offsetSeconds = int64_t(order_.u64(value));
        at += 4 + padded(length);
    }
    interfaces_.push_back(interface);
    return true;
}

bool PcapngRecords::readPacket(const Block& block, CaptureRecord& record, std::string& error)
{
    const auto body = block.body;
    const bool simple = block.type == simplePacket;
    const size_t fixed = simple ? simplePacketBodySize : packetBodySize;
    if (body.size() < fixed) {
        error = "the packet " + where(block) + " (" + CaptureTruncation::record(records_) + ") is too short";
        return false;
    }
    // Simple packets always belong to interface 0; obsolete packets carry a 16-bit ID.
    const uint32_t interfaceId = simple ? 0
        : block.type == enhancedPacket ? order_.u32(body.data())
                                       : order_.u16(body.data());
    if (interfaceId >= interfaces_.size()) {
        error = "the packet " + where(block) + " (" + CaptureTruncation::record(records_) + ") names interface "
            + std::to_string(interfaceId) + ", which its section does not describe";
        return false;
    }
    const Interface& interface = interfaces_[interfaceId];
    uint64_t captured = order_.u32(body.data() + (simple ? 0 : 12));
    const size_t room = body.size() - fixed;
    // A simple packet's length word may exceed what its block holds and is cut to the room: with
    // 64 bytes of room, 1514 gives 64 and 60 stays 60.
    if (simple) {
        captured = std::min<uint64_t>(captured, room);
    } else if (captured > room) {
        error = "the packet " + where(block) + " (" + CaptureTruncation::record(records_) + ") claims "
            + std::to_string(captured) + " captured bytes, more than its block holds: the file is damaged";
        return false;
    }
    // A record longer than its interface's snap length was cut to it when captured.
    if (interface.snapLength != 0)
        captured = std::min<uint64_t>(captured, interface.snapLength);
    record.linkType = interface.linkType;
    record.frame = body.subspan(fixed, size_t(captured));
    // Simple packets carry no time and get zero.
    record.time = {};
    if (!simple) {
        // Two 32-bit words, the high half first, form one count of the interface's units.
        const uint64_t stamp = uint64_t(order_.u32(body.data() + 4)) << 32 | order_.u32(body.data() + 8);
        const uint64_t units = interface.unitsPerSecond;
        __extension__ using Wide = unsigned __int128;
        // A damaged offset may not overflow: the sum wraps as the writer's clock would have.
        record.time.tv_sec = time_t(stamp / units + uint64_t(interface.offsetSeconds));
        // The remainder is below units, which may be 2^63, so its product with 1000000 needs 128
        // bits; with units of 10^9, a remainder of 123456789 gives 123456.
        record.time.tv_usec = suseconds_t(Wide(stamp % units) * microsecondsPerSecond / units);
    }
    return true;
}
