#pragma once

#include <string_view>

// The major version of the running kernel; 0 when it cannot be read.
int KernelMajorVersion();

// The leading number of a kernel release text such as "6.1.0-18-amd64"; 0
// when the text does not start with one.
int MajorVersionOf(std::string_view release);
