#pragma once

#include <optional>
#include <string>

// The first executable file called `name` in the folders of `searchPath`
// (a PATH value: folders separated by ":", an empty folder meaning the
// current one). Nothing when no folder holds one.
std::optional<std::string> findProgram(const std::string& name, const std::string& searchPath);
