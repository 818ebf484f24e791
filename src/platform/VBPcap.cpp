#include "platform/VBPcap.h"

#include "platform/CaptureHelper.h"

#include <pcap/pcap.h>

#include <poll.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

std::string FailureText(const std::string& adapter, const CaptureHelper::Opened& opened)
{
    const std::string reason = std::strerror(opened.error != 0 ? opened.error : EPROTO);
    switch (opened.step) {
    case CaptureChannel::Step::Bind:
        return "cannot capture on " + adapter + ": " + reason;
    case CaptureChannel::Step::Filter:
        return "cannot filter the capture on " + adapter + ": " + reason;
    default:
        return "cannot open a capture socket: " + reason;
    }
}

} // namespace

VBPcap::~VBPcap()
{
    vpEnd();
}

int32_t VBPcap::VBPcapInit()
{
    const std::string selected = vpGetAdapterName(current_);
    adapters_.clear();
    current_ = 0;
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
    // The selection follows its adapter into the new list, and is dropped
    // when the adapter has gone: a number kept as it was could name another
    // adapter, or none at all.
    const auto found = std::find(adapters_.begin(), adapters_.end(), selected);
    if (!selected.empty() && found != adapters_.end())
        current_ = int16_t(found - adapters_.begin() + 1);
    return int32_t(adapters_.size());
}

void VBPcap::vpSetCurrentAdapter(int16_t Adapter)
{
    if (Adapter >= 1 && size_t(Adapter) <= adapters_.size())
        current_ = Adapter;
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
    if (current_ < 1 || size_t(current_) > adapters_.size())
        return Fail("no network adapter is selected");
    const std::string& name = adapters_[size_t(current_) - 1];
    CaptureHelper::Opened opened = CaptureHelper::Open({CaptureRequest::Kind::Frames, name});
    if (!opened.capture)
        return Fail(FailureText(name, opened));
    capture_ = std::move(opened.capture);
    timeout_ = std::max(Timeout, 0);
    return true;
}

int32_t VBPcap::vpCapture(std::span<uint8_t> Buffer, VBPcapHeader& Header)
{
    if (!capture_)
        return 0;
    const int32_t first = TakeFrame(Buffer, Header);
    if (first > 0)
        return first;
    // A failing capture tends to report itself readable at once; waiting
    // without it keeps a persistent failure from spinning the caller.
    Wait(first == 0 ? capture_->descriptor() : -1);
    return TakeFrame(Buffer, Header);
}

void VBPcap::vpEnd()
{
    if (!capture_)
        return;
    capture_->stopReceiving();
    CollectDrops();
    capture_.reset();
}

uint64_t VBPcap::vpGetDrops()
{
    if (capture_)
        CollectDrops();
    return drops_;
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
    if (Buffer.empty())
        return 0;
    const PacketSocket::Received received = capture_->receive(Buffer.subspan(1));
    if (received.length >= 0) {
        Header.CapturedBytes = int32_t(received.length);
        return 1;
    }
    if (received.error != EAGAIN)
        return -1;
    // A capture that has ended will never be readable with a frame again.
    return capture_->pendingError() != 0 && capture_->ended() ? -1 : 0;
}

void VBPcap::CollectDrops()
{
    const PacketSocket::Statistics statistics = capture_->takeStatistics();
    if (statistics.error == 0)
        drops_ += statistics.dropped;
}

void VBPcap::Wait(int descriptor) const
{
    // poll() ignores a negative descriptor and then simply sleeps.
    pollfd watched {descriptor, POLLIN, 0};
    poll(&watched, 1, timeout_);
}
