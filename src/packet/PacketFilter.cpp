#include "packet/PacketFilter.h"

#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>

#include <cstdint>

namespace {

// Loads of what the kernel knows about a packet beyond its bytes.
constexpr uint32_t ProtocolField = static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PROTOCOL);
constexpr uint32_t DeviceTypeField = static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_HATYPE);
constexpr uint32_t DirectionField = static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE);

// Jumps count the instructions they skip.
std::vector<sock_filter> KeepArrivingCopies(uint32_t snap)
{
    return {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, DeviceTypeField),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARPHRD_LOOPBACK, 0, 2),
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, DirectionField),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_OUTGOING, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, snap),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
}

} // namespace

std::vector<sock_filter> CaptureProgram(const CaptureRequest& request)
{
    std::vector<sock_filter> program = KeepArrivingCopies(static_cast<uint32_t>(request.Snap()));
    if (request.kind == CaptureRequest::Kind::Frames)
        return program;
    // Anything but IPv4 jumps over the rest of the program to its final refusal.
    const auto toRefusal = static_cast<uint8_t>(program.size() - 1);
    std::vector<sock_filter> ipv4Only {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, ProtocolField),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, toRefusal),
    };
    ipv4Only.insert(ipv4Only.end(), program.begin(), program.end());
    return ipv4Only;
}

std::vector<sock_filter> RefuseAllProgram()
{
    return {BPF_STMT(BPF_RET | BPF_K, 0)};
}
