/*
 * Detects a lone --version argument and prints the program name and version.
 */
#include "version/VersionOption.h"

#include "version/Version.h"

#include <cstdio>
#include <cstring>

namespace VersionOption {

bool IsOnlyArgument(int argc, const char* const argv[])
{
    return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

int Print(const char* program)
{
    const bool written = std::printf("%s %s\n", program, Strandle::Version) > 0;
    // The status is 1 if printf reported an error or nothing written, or if the flush failed.
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace VersionOption
