#include "platform/VBPcap.h"

#include <pcap/pcap.h>

#include <poll.h>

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
    char message[PCAP_ERRBUF_SIZE] = {};
    handle_ = pcap_create(adapters_[size_t(current_) - 1].c_str(), message);
    if (handle_ == nullptr) {
        error_ = message;
        return false;
    }
    pcap_set_snaplen(handle_, FrameCapacity);
    pcap_set_promisc(handle_, 0);
    // Each frame is handed over as it arrives rather than in batches, so that
    // a request is seen while the user still looks at the page.
    pcap_set_immediate_mode(handle_, 1);
    if (bufferKiB_ > 0)
        pcap_set_buffer_size(handle_, bufferKiB_ * 1024);
    if (pcap_activate(handle_) < 0)
        return Fail(pcap_geterr(handle_));
    // Reads never block: an empty poll waits in poll() for at most Timeout ms.
    if (pcap_setnonblock(handle_, 1, message) != 0)
        return Fail(message);
    timeout_ = std::max(Timeout, 0);
    return true;
}

int32_t VBPcap::vpCapture(std::span<uint8_t> Buffer, VBPcapHeader& Header)
{
    if (handle_ == nullptr)
        return 0;
    const int32_t first = TakeFrame(Buffer, Header);
    if (first > 0)
        return first;
    // A failing handle tends to report itself readable at once; waiting
    // without it keeps a persistent failure from spinning the caller.
    Wait(first == 0 ? pcap_get_selectable_fd(handle_) : -1);
    return TakeFrame(Buffer, Header);
}

void VBPcap::vpEnd()
{
    if (handle_ != nullptr)
        pcap_close(handle_);
    handle_ = nullptr;
}

bool VBPcap::Fail(const std::string& reason)
{
    error_ = reason;
    vpEnd();
    return false;
}

int32_t VBPcap::TakeFrame(std::span<uint8_t> Buffer, VBPcapHeader& Header)
{
    pcap_pkthdr* header = nullptr;
    const u_char* frame = nullptr;
    const int result = pcap_next_ex(handle_, &header, &frame);
    if (result != 1)
        return result < 0 ? result : 0;
    // Position 0 stays unused so that positions 1 to n hold the frame.
    const size_t room = Buffer.empty() ? 0 : Buffer.size() - 1;
    const size_t length = std::min<size_t>(header->caplen, room);
    if (length > 0)
        std::memcpy(Buffer.data() + 1, frame, length);
    Header.CapturedBytes = int32_t(length);
    return 1;
}

void VBPcap::Wait(int descriptor) const
{
    // poll() ignores a negative descriptor and then simply sleeps.
    pollfd watched {descriptor, POLLIN, 0};
    poll(&watched, 1, timeout_);
}
