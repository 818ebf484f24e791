#include "capture/SnifferV.h"

#include "platform/VBPcap.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace {

constexpr int32_t DefaultTimeOut = 2000;
// The capture buffer the library is asked for, in KiB; the library may size
// its buffer itself (VBPcap's ring is fixed) and then ignores it.
constexpr int32_t BufferSizeKiB = 1024;
// The longest an empty poll waits for traffic, in ms: keeps an idle loop off
// the processor while the event loop still runs 50 times a second.
constexpr int32_t PollWait = 20;

bool LooksLikeHttp(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
    return lower.find("get") != std::string::npos || lower.find("http") != std::string::npos;
}

} // namespace

SnifferV::SnifferV(QObject* parent)
    : SnifferV(std::make_unique<VBPcap>(), parent)
{
}

SnifferV::SnifferV(std::unique_ptr<VBPcapLibrary> library, QObject* parent)
    : QObject(parent)
    , library_(std::move(library))
    , timeOut_(DefaultTimeOut)
{
    const int32_t count = library_->VBPcapInit();
    adapterCount_ = int16_t(std::clamp<int32_t>(count, 0, std::numeric_limits<int16_t>::max()));
}

SnifferV::~SnifferV()
{
    library_->vpEnd();
}

void SnifferV::setSniffering(bool New_Sniffering)
{
    sniffering_ = New_Sniffering;
    // A True from a handler inside a running loop only keeps that loop going.
    if (New_Sniffering && !looping_) {
        const QPointer<SnifferV> self(this);
        looping_ = true;
        Capture();
        if (self.isNull())
            return;
        looping_ = false;
    }
    emit SnifferingChanged();
}

std::string SnifferV::HexToString(std::string_view HexToStr)
{
    std::string text;
    text.reserve((HexToStr.size() + 1) / 2);
    for (size_t position = 0; position < HexToStr.size(); position += 2) {
        const std::string_view pair = HexToStr.substr(position, 2);
        unsigned value = 0;
        std::from_chars(pair.data(), pair.data() + pair.size(), value, 16);
        text.push_back(char(value));
    }
    return text;
}

void SnifferV::Capture()
{
    if (SelectAdapter() && StartCapture())
        RunLoop();
}

bool SnifferV::SelectAdapter()
{
    library_->vpSetCurrentAdapter(adapter_);
    if (library_->vpGetCurrentAdapter() == adapter_)
        return true;
    emit OnError(QStringLiteral("Failed to set network adapter for capture."));
    return false;
}

bool SnifferV::StartCapture()
{
    library_->vpSetParam(VBPcap::BufferSizeParam, BufferSizeKiB);
    if (library_->vpBegin(PollWait))
        return true;
    emit OnError(QStringLiteral("Failed to start capture: ") + QString::fromStdString(library_->vpGetLastError()));
    return false;
}

// Nothing of the control is touched once a handler may have destroyed it.
void SnifferV::RunLoop()
{
    const QPointer<SnifferV> self(this);
    while (sniffering_) {
        QCoreApplication::processEvents();
        if (self.isNull() || !sniffering_)
            return;
        const bool goOn = library_->vpCapture(buffer_, header_) > 0 ? DeliverFrame() : !GiveUpAfterEmptyPoll();
        if (self.isNull() || !goOn)
            return;
    }
}

// Counts every empty poll since creation or the last report, frames or not.
bool SnifferV::GiveUpAfterEmptyPoll()
{
    if (emptyPolls_ < std::numeric_limits<int32_t>::max())
        ++emptyPolls_;
    if (timeOut_ == 0 || emptyPolls_ <= timeOut_)
        return false;
    const int32_t count = emptyPolls_;
    emptyPolls_ = 0;
    emit OnError(QStringLiteral("TimeOut") + QString::number(count));
    return true;
}

bool SnifferV::DeliverFrame()
{
    const int32_t length = header_.CapturedBytes;
    if (length > FrameCapacity) {
        emit OnError(QStringLiteral("Captured frame of %1 bytes does not fit the %2-byte frame buffer.")
                         .arg(length)
                         .arg(FrameCapacity));
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(buffer_.data()) + 1, size_t(std::max(length, 0)));
    if (LooksLikeHttp(text))
        emit OnPacket(text);
    return true;
}
