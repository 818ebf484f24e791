#include "packet/PacketRing.h"

#include "packet/PacketFilter.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// The ring is handed over block by block, and a block that is not full goes
// after HandOverMs: while the program reads nothing, each of those few
// milliseconds takes a block of its own, however little it holds. Many small
// blocks make the room last: 256 blocks of 64 KiB ride out a program busy
// for 2.5 s at low rates, and hold some 30,000 requests with their replies
// on loopback (the bytes are the limit then) at the highest rates this
// machine's own server and load generator reach.
constexpr unsigned BlockBytes = 64u << 10;
constexpr unsigned BlockCount = 256;
// Within the kernel's block every packet is aligned; this only sizes its count.
constexpr unsigned FrameBytes = 2048;

int Outcome(int result)
{
    return result == 0 ? 0 : errno;
}

int Attach(int descriptor, std::vector<sock_filter> program)
{
    const sock_fprog filter {static_cast<unsigned short>(program.size()), program.data()};
    return Outcome(setsockopt(descriptor, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter));
}

// The interface's index, 0 for "any"; ENODEV for a name the system does not know.
int InterfaceIndex(const CaptureRequest& request, unsigned& index)
{
    index = 0;
    if (request.interface == CaptureRequest::AnyInterface)
        return request.kind == CaptureRequest::Kind::Frames ? 0 : ENODEV;
    if (request.interface.size() >= IF_NAMESIZE)
        return ENODEV;
    index = if_nametoindex(request.interface.c_str());
    return index == 0 ? ENODEV : 0;
}

} // namespace

PacketRing::Opened PacketRing::Open(const CaptureRequest& request)
{
    using CaptureChannel::Step;
    unsigned index = 0;
    if (const int error = InterfaceIndex(request, index))
        return {nullptr, error, Step::Bind};
    // Protocol 0: nothing is queued until the bind names a protocol.
    const int type = request.kind == CaptureRequest::Kind::Frames ? SOCK_RAW : SOCK_DGRAM;
    const int descriptor = socket(AF_PACKET, type | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return {nullptr, errno, Step::Open};
    std::unique_ptr<PacketRing> ring(new PacketRing(descriptor, index));
    if (const int error = ring->MapRing())
        return {nullptr, error, Step::Open};
    if (const int error = Attach(descriptor, CaptureProgram(request)))
        return {nullptr, error, Step::Filter};
    if (const int error = ring->Bind())
        return {nullptr, error, Step::Bind};
    return {std::move(ring), 0, Step::None};
}

PacketRing::PacketRing(int descriptor, unsigned interfaceIndex)
    : descriptor_(descriptor)
    , interfaceIndex_(interfaceIndex)
{
}

PacketRing::~PacketRing()
{
    close();
}

int PacketRing::MapRing()
{
    const int version = TPACKET_V3;
    if (setsockopt(descriptor_, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0)
        return errno;
    tpacket_req3 request {};
    request.tp_block_size = BlockBytes;
    request.tp_block_nr = BlockCount;
    request.tp_frame_size = FrameBytes;
    request.tp_frame_nr = BlockBytes / FrameBytes * BlockCount;
    request.tp_retire_blk_tov = PacketRing::HandOverMs;
    if (setsockopt(descriptor_, SOL_PACKET, PACKET_RX_RING, &request, sizeof request) != 0)
        return errno;
    ringBytes_ = size_t(BlockBytes) * BlockCount;
    void* mapped = mmap(nullptr, ringBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0);
    if (mapped == MAP_FAILED) {
        ringBytes_ = 0;
        return errno;
    }
    ring_ = static_cast<uint8_t*>(mapped);
    return 0;
}

int PacketRing::Bind() const
{
    sockaddr_ll address {};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = int(interfaceIndex_);
    return Outcome(bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

tpacket_block_desc* PacketRing::ReadyBlock() const
{
    if (ring_ == nullptr)
        return nullptr;
    auto* block = reinterpret_cast<tpacket_block_desc*>(ring_ + size_t(block_) * BlockBytes);
    // The status is written by the kernel after the block's contents.
    const uint32_t status = std::atomic_ref<uint32_t>(block->hdr.bh1.block_status).load(std::memory_order_acquire);
    return (status & TP_STATUS_USER) != 0 ? block : nullptr;
}

void PacketRing::ReleaseBlock()
{
    auto* block = reinterpret_cast<tpacket_block_desc*>(ring_ + size_t(block_) * BlockBytes);
    std::atomic_ref<uint32_t>(block->hdr.bh1.block_status).store(TP_STATUS_KERNEL, std::memory_order_release);
    block_ = (block_ + 1) % BlockCount;
    packet_ = nullptr;
}

PacketSocket::Received PacketRing::receive(std::span<uint8_t> buffer)
{
    for (;;) {
        tpacket_block_desc* block = ReadyBlock();
        if (block == nullptr)
            return {-1, ring_ == nullptr ? EBADF : EAGAIN};
        if (packet_ == nullptr) {
            packetsLeft_ = block->hdr.bh1.num_pkts;
            packet_ = reinterpret_cast<const uint8_t*>(block) + block->hdr.bh1.offset_to_first_pkt;
        }
        if (packetsLeft_ == 0) {
            ReleaseBlock();
            continue;
        }
        const auto* header = reinterpret_cast<const tpacket3_hdr*>(packet_);
        const size_t length = std::min<size_t>(header->tp_snaplen, buffer.size());
        std::memcpy(buffer.data(), packet_ + header->tp_mac, length);
        --packetsLeft_;
        packet_ += header->tp_next_offset;
        if (packetsLeft_ == 0)
            ReleaseBlock();
        return {ssize_t(length), 0};
    }
}

int PacketRing::pendingError()
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

bool PacketRing::ended() const
{
    char name[IF_NAMESIZE] = {};
    return interfaceIndex_ != 0 && if_indextoname(interfaceIndex_, name) == nullptr;
}

int PacketRing::stopReceiving()
{
    return Attach(descriptor_, RefuseAllProgram());
}

int PacketRing::close()
{
    if (ring_ != nullptr)
        munmap(ring_, ringBytes_);
    ring_ = nullptr;
    if (descriptor_ < 0)
        return 0;
    // The descriptor is released even when close reports an error, so it is
    // never closed twice (the number may already belong to another file).
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    return Outcome(result);
}

PacketSocket::Statistics PacketRing::takeStatistics()
{
    tpacket_stats_v3 statistics {};
    socklen_t length = sizeof statistics;
    if (getsockopt(descriptor_, SOL_PACKET, PACKET_STATISTICS, &statistics, &length) != 0)
        return {0, errno};
    return {statistics.tp_drops, 0};
}
