// The capture-file reader over a whole pcap or pcapng file, read twice: from
// an anonymous in-memory file, which the reader opens by its /proc path as it
// opens a file named on the command line (and maps it), and through a pipe, as
// it reads standard input (in reads, with no size known). Both readings must
// give the same datagrams and end the same way.

#include "Promise.h"

#include "platform/CaptureFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Enough for any sample's first frames; more would only slow every run.
constexpr int maxDatagrams = 10000;

struct Reading {
    std::vector<std::vector<uint8_t>> datagrams;
    std::vector<std::pair<int64_t, int64_t>> times;
    CaptureFile::Status last = CaptureFile::Status::End;
    std::string error;
    bool opened = false;
};

void writeAll(int descriptor, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t written = write(descriptor, data + done, size - done);
        if (written <= 0)
            return;
        done += size_t(written);
    }
}

Reading read(const std::string& path, int64_t size)
{
    Reading reading;
    CaptureFile file;
    reading.opened = file.open(path);
    if (!reading.opened) {
        Promise(!file.error().empty(), "a file that cannot be read has a reason");
        reading.error = file.error();
        return reading;
    }
    Promise(file.size() == size, "the reader knows the file's size, and that a pipe has none");
    CaptureFile::Datagram datagram;
    for (int i = 0; i < maxDatagrams && (reading.last = file.next(datagram)) == CaptureFile::Status::Datagram; ++i) {
        Promise(!datagram.bytes.empty(), "a datagram has bytes");
        Promise(size == 0 || file.position() <= size, "the reader is never past the end");
        reading.datagrams.emplace_back(datagram.bytes.begin(), datagram.bytes.end());
        reading.times.emplace_back(datagram.time.tv_sec, datagram.time.tv_usec);
    }
    if (reading.last == CaptureFile::Status::Failed)
        Promise(!file.error().empty(), "a failure has a reason");
    reading.error = file.error();
    return reading;
}

Reading readFromMemoryFile(const uint8_t* data, size_t size)
{
    const int descriptor = memfd_create("capture", MFD_CLOEXEC);
    Promise(descriptor >= 0, "an in-memory file can be made");
    writeAll(descriptor, data, size);
    Reading reading = read("/proc/self/fd/" + std::to_string(descriptor), int64_t(size));
    close(descriptor);
    return reading;
}

// A writer that the reader leaves behind (it stopped early) gets EPIPE once
// both read ends are closed, and so ends.
Reading readFromPipe(const uint8_t* data, size_t size)
{
    int ends[2];
    Promise(pipe2(ends, O_CLOEXEC) == 0, "a pipe can be made");
    std::thread writer([&] {
        writeAll(ends[1], data, size);
        close(ends[1]);
    });
    Reading reading = read("/proc/self/fd/" + std::to_string(ends[0]), 0);
    close(ends[0]);
    writer.join();
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    Promise(pipeSignalIgnored, "a writer to a closed pipe is told so, not killed");
    const Reading mapped = readFromMemoryFile(data, size);
    const Reading piped = readFromPipe(data, size);
    Promise(mapped.opened == piped.opened, "a file opens from memory as from a pipe");
    Promise(mapped.datagrams == piped.datagrams && mapped.times == piped.times,
            "a file gives the same datagrams from memory as from a pipe");
    Promise(mapped.last == piped.last && mapped.error == piped.error, "a file ends the same way either way");
    return 0;
}
