/*
 * Chooses how an input is read. A non-empty regular file is memory-mapped. Standard input, pipes,
 * empty files and descriptors that fstat cannot describe are read as a stream.
 */
#include "platform/CaptureInput.h"

#include "platform/MappedCaptureInput.h"
#include "platform/StreamCaptureInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::unique_ptr<CaptureInput> CaptureInput::open(const std::string& path, std::string& error)
{
    // "-" reuses descriptor 0 instead of opening a file.
    const int descriptor = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && descriptor != STDIN_FILENO)
        return std::make_unique<MappedCaptureInput>(descriptor, info.st_size);
    return std::make_unique<StreamCaptureInput>(descriptor);
}
