#include "platform/VBPcap.h"

#include "platform/CaptureHelper.h"

#include <pcap/pcap.h>

#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <limits>

VBPcap::~VBPcap()
{
    vpEnd();
}

int32_t VBPcap::VBPcapInit()
{
    adapters_.clear();
    char message[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* devices = nullptr;
    if (pcap_findalldevs(&devices, message) != 0) {
        error_ = message;
        return 0;
    }
    for (const pcap_if_t* device = devices; device != nullptr; device = device->next)
        adapters_.emplace_back(device->name);
    pcap_freealldevs(devices);
    // The count travels as a 16-bit adapter number: adapters past that limit
    // could never be selected.
    adapters_.resize(std::min<size_t>(adapters_.size(), std::numeric_limits<int16_t>::max()));
    return int32_t(adapters_.size());
}

void VBPcap::vpSetCurrentAdapter(int16_t Adapter)
{
    if (Adapter >= 1 && size_t(Adapter) <= adapters_.size())
        current_ = Adapter;
}

void VBPcap::vpSetParam(int32_t Number, int32_t Value)
{
    if (Number == BufferSizeParam && Value > 0 && Value <= std::numeric_limits<int32_t>::max() / 1024)
        bufferKiB_ = Value;
}

std::string VBPcap::vpGetAdapterName(int16_t Adapter) const
{
    if (Adapter < 1 || size_t(Adapter) > adapters_.size())
        return {};
    return adapters_[size_t(Adapter) - 1];
}

bool VBPcap::vpBegin(int32_t Timeout)
{
    // A new begin replaces a capture that still runs.
    vpEnd();
    if (current_ == 0)
        return Fail("no network adapter is selected");
    const std::string& name = adapters_[size_t(current_) - 1];
    // "any" stands for every interface, which binding to index 0 gives.
    const unsigned index = name == "any" ? 0 : if_nametoindex(name.c_str());
    if (index == 0 && name != "any")
        return Fail("the adapter " + name + " is not a network interface");
    int error = 0;
    descriptor_ = CaptureHelper::OpenDescriptor(CaptureHelper::Kind::Frames, error);
    if (descriptor_ < 0)
        return Fail(std::string("cannot open a capture socket: ") + std::strerror(error));
    if (bufferKiB_ > 0)
        SetReceiveBuffer(bufferKiB_ * 1024);
    sockaddr_ll address {};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = int(index);
    if (bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Fail(std::string("cannot capture on ") + name + ": " + std::strerror(errno));
    timeout_ = std::max(Timeout, 0);
    return true;
}

int32_t VBPcap::vpCapture(std::span<uint8_t> Buffer, VBPcapHeader& Header)
{
    if (descriptor_ < 0)
        return 0;
    const int32_t first = TakeFrame(Buffer, Header);
    if (first > 0)
        return first;
    // A failing socket tends to report itself readable at once; waiting
    // without it keeps a persistent failure from spinning the caller.
    Wait(first == 0 ? descriptor_ : -1);
    return TakeFrame(Buffer, Header);
}

void VBPcap::vpEnd()
{
    if (descriptor_ >= 0)
        close(descriptor_);
    descriptor_ = -1;
}

bool VBPcap::Fail(const std::string& reason)
{
    error_ = reason;
    vpEnd();
    return false;
}

int32_t VBPcap::TakeFrame(std::span<uint8_t> Buffer, VBPcapHeader& Header)
{
    // Position 0 stays unused so that positions 1 to n hold the frame.
    const size_t room = Buffer.empty() ? 0 : Buffer.size() - 1;
    for (;;) {
        sockaddr_ll from {};
        socklen_t fromLength = sizeof from;
        const ssize_t length = recvfrom(descriptor_, Buffer.data() + 1, room, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
        // Loopback shows every frame twice, leaving and arriving: keep one.
        if (from.sll_hatype == ARPHRD_LOOPBACK && from.sll_pkttype == PACKET_OUTGOING)
            continue;
        Header.CapturedBytes = int32_t(length);
        return 1;
    }
}

void VBPcap::SetReceiveBuffer(int bytes) const
{
    // Beyond the system's limit when privileged, up to it otherwise.
    if (setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void VBPcap::Wait(int descriptor) const
{
    // poll() ignores a negative descriptor and then simply sleeps.
    pollfd watched {descriptor, POLLIN, 0};
    poll(&watched, 1, timeout_);
}
