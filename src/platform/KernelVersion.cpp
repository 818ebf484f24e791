/*
 * Gets the kernel's major version by parsing the uname release with from_chars, which stops at the
 * first non-digit. "5.15.0" gives 5, and "v5" gives 0.
 */
#include "platform/KernelVersion.h"

#include <sys/utsname.h>

#include <charconv>

int KernelMajorVersion()
{
    utsname names {};
    return uname(&names) == 0 ? MajorVersionOf(names.release) : 0;
}

int MajorVersionOf(std::string_view release)
{
    int major = 0;
    const auto [end, error] = std::from_chars(release.data(), release.data() + release.size(), major);
    return error == std::errc() ? major : 0;
}
