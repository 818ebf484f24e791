#include "CaptureFileScan.h"

#include "platform/CaptureFile.h"

#include <QCoreApplication>

#include <unistd.h>

#include <chrono>

namespace {
// How often (in datagrams) events run and the clock is read to decide on a
// progress line.
constexpr uint64_t progressCheckInterval = 1 << 16;
constexpr auto progressPeriod = std::chrono::milliseconds(500);
} // namespace

CaptureFileScan::CaptureFileScan(DetectionPipeline& pipeline, FILE* messages)
    : pipeline_(pipeline)
    , messages_(messages)
    , progress_(isatty(fileno(messages)) == 1)
{
}

bool CaptureFileScan::Scan(const std::string& path)
{
    if (stopped_)
        return false;
    CaptureFile file;
    if (!file.open(path)) {
        // libpcap names the file itself in some of its messages.
        std::string reason = file.error();
        if (reason.starts_with(path + ": "))
            reason.erase(0, path.size() + 2);
        std::fprintf(messages_, "strandle-scan: %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    auto lastProgress = std::chrono::steady_clock::now();
    bool shown = false;
    CaptureFile::Datagram datagram;
    CaptureFile::Status status = CaptureFile::Status::End;
    for (uint64_t count = 1; !stopped_ && (status = file.next(datagram)) == CaptureFile::Status::Datagram; ++count) {
        pipeline_.OnDatagram(datagram.time, datagram.bytes);
        if (count % progressCheckInterval != 0)
            continue;
        // A stop is told through the event loop, and the transfers of the
        // URLs found so far go on there.
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents();
        if (progress_) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastProgress >= progressPeriod) {
                showProgress(path, file.position(), file.size());
                lastProgress = now;
                shown = true;
            }
        }
    }
    if (shown)
        std::fputs("\r\033[K", messages_);
    if (stopped_)
        return false;
    if (status == CaptureFile::Status::Failed) {
        std::fprintf(messages_, "strandle-scan: %s: %s\n", path.c_str(), file.error().c_str());
        return false;
    }
    return true;
}

void CaptureFileScan::showProgress(const std::string& path, int64_t position, int64_t size)
{
    if (size > 0)
        std::fprintf(messages_, "\r%s: %d%%", path.c_str(), int(position * 100 / size));
    else
        std::fprintf(messages_, "\r%s: %lld MB", path.c_str(), static_cast<long long>(position >> 20));
    std::fflush(messages_);
}
