#include "platform/PacketSocket.h"

#include <ifaddrs.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// Returns 0 for a successful call, its errno otherwise.
int Outcome(int result)
{
    return result == 0 ? 0 : errno;
}

int AttachFilter(int descriptor, std::vector<sock_filter> program)
{
    const sock_fprog filter {static_cast<unsigned short>(program.size()), program.data()};
    return Outcome(setsockopt(descriptor, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter));
}

// Keeps IPv4 frames and, on the loopback interface, only the incoming copy of
// each datagram (the kernel shows loopback traffic once leaving, once
// arriving). Filtering in the kernel keeps unwanted frames out of the receive
// buffer, so all of it is left for the datagrams that are read.
std::vector<sock_filter> Ipv4Program(bool loopback)
{
    constexpr uint32_t keep = 0xFFFFFFFF; // the whole frame
    constexpr uint32_t drop = 0;
    // Loads of the frame's protocol and direction, which are not frame bytes.
    constexpr uint32_t protocol = static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PROTOCOL);
    constexpr uint32_t direction = static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE);
    if (!loopback) {
        return {
            BPF_STMT(BPF_LD | BPF_H | BPF_ABS, protocol),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, keep),
            BPF_STMT(BPF_RET | BPF_K, drop),
        };
    }
    return {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, protocol),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, 3),
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, direction),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_OUTGOING, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, keep),
        BPF_STMT(BPF_RET | BPF_K, drop),
    };
}

int Bind(int descriptor, int interfaceIndex, uint16_t protocol)
{
    sockaddr_ll address {};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(protocol);
    address.sll_ifindex = interfaceIndex;
    return Outcome(bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

} // namespace

std::unique_ptr<PacketSocket> PacketSocket::adopt(int descriptor)
{
    return std::unique_ptr<PacketSocket>(new PacketSocket(descriptor));
}

PacketSocket::PacketSocket(int descriptor)
    : descriptor_(descriptor)
{
}

PacketSocket::~PacketSocket()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

int PacketSocket::raiseReceiveBuffer(int bytes)
{
    int current = 0;
    socklen_t length = sizeof current;
    if (getsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &current, &length) != 0)
        return errno;
    if (current >= bytes)
        return 0;
    if (setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0)
        return 0;
    // Without CAP_NET_ADMIN the kernel silently caps this at net.core.rmem_max.
    return Outcome(setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes));
}

int PacketSocket::bindToAddress(in_addr address)
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return errno;
    const char* name = nullptr;
    for (const ifaddrs* entry = interfaces; entry != nullptr && name == nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if (reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == address.s_addr) {
            name = entry->ifa_name;
            loopback_ = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        }
    }
    interfaceIndex_ = name != nullptr ? static_cast<int>(if_nametoindex(name)) : 0;
    const int lookupError = name == nullptr ? EADDRNOTAVAIL : interfaceIndex_ == 0 ? errno : 0;
    freeifaddrs(interfaces);
    if (lookupError != 0)
        return lookupError;
    return Bind(descriptor_, interfaceIndex_, 0);
}

int PacketSocket::receiveAll()
{
    if (const int error = AttachFilter(descriptor_, Ipv4Program(loopback_)))
        return error;
    return Bind(descriptor_, interfaceIndex_, ETH_P_ALL);
}

PacketSocket::Received PacketSocket::receive(std::span<uint8_t> buffer)
{
    const ssize_t length = recv(descriptor_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    return {length, length < 0 ? errno : 0};
}

int PacketSocket::pendingError()
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

bool PacketSocket::interfaceExists() const
{
    char name[IF_NAMESIZE] = {};
    return if_indextoname(static_cast<unsigned>(interfaceIndex_), name) != nullptr;
}

int PacketSocket::stopReceiving()
{
    // A packet socket cannot be shut down; a filter that refuses every frame
    // ends reception at once instead.
    return AttachFilter(descriptor_, {BPF_STMT(BPF_RET | BPF_K, 0)});
}

int PacketSocket::close()
{
    // The descriptor is released even when close reports an error, so it is
    // never closed twice (the number may already belong to another file).
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    return Outcome(result);
}

PacketSocket::Statistics PacketSocket::takeStatistics()
{
    tpacket_stats statistics {};
    socklen_t length = sizeof statistics;
    if (getsockopt(descriptor_, SOL_PACKET, PACKET_STATISTICS, &statistics, &length) != 0)
        return {0, errno};
    return {statistics.tp_drops, 0};
}
