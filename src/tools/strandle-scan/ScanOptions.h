#pragma once

#include <string>
#include <vector>

// What the user asked strandle-scan to do.
struct ScanOptions {
    std::vector<std::string> files;
    bool json = false;
    bool help = false;
};

// Parses the arguments after the program name. False with a message in error
// when they make no sense.
bool ParseScanOptions(const std::vector<std::string>& arguments, ScanOptions& options, std::string& error);

// The text that --help prints.
std::string ScanUsage();
