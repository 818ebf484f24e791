/*
 * Walks a PATH value folder by folder and returns the first candidate that exists as a regular
 * file which this process may execute, skipping directories and files it cannot run.
 */
#include "ProgramSearch.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isExecutableFile(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::string> findProgram(const std::string& name, const std::string& searchPath)
{
    std::size_t start = 0;
    // The test uses <= so that a trailing ":" still yields one last empty folder: "/usr/bin:"
    // tries "/usr/bin/name" and then "./name". An empty searchPath tries only "./name".
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        const std::string folder = searchPath.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (isExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}
