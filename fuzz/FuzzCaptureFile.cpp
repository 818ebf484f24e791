// The capture-file reader over a whole pcap or pcapng file: the input is
// written to an anonymous in-memory file, which the reader opens by its
// /proc path as it would open a file named on the command line, then read to
// its end or first failure.

#include "Promise.h"

#include "platform/CaptureFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Enough for any sample's first frames; more would only slow every run.
constexpr int maxDatagrams = 10000;

int memoryFile(const uint8_t* data, size_t size)
{
    const int descriptor = memfd_create("capture", MFD_CLOEXEC);
    Promise(descriptor >= 0, "an in-memory file can be made");
    size_t done = 0;
    while (done < size) {
        const ssize_t written = write(descriptor, data + done, size - done);
        Promise(written > 0, "the in-memory file takes the input");
        done += size_t(written);
    }
    return descriptor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int descriptor = memoryFile(data, size);
    {
        CaptureFile file;
        if (file.open("/proc/self/fd/" + std::to_string(descriptor))) {
            Promise(file.size() == int64_t(size), "the reader knows the file's size");
            CaptureFile::Datagram datagram;
            for (int i = 0; i < maxDatagrams && file.next(datagram) == CaptureFile::Status::Datagram; ++i) {
                Promise(!datagram.bytes.empty(), "a datagram has bytes");
                Promise(file.position() <= file.size(), "the reader is never past the end");
            }
        } else {
            Promise(!file.error().empty(), "a file that cannot be read has a reason");
        }
    }
    close(descriptor);
    return 0;
}
