#pragma once

#include <string>
#include <vector>

// What the user asked strandle-scan to do.
struct ScanOptions {
    std::vector<std::string> files;
    // Live capture instead of files: an interface name or one of its IPv4
    // addresses (empty when reading files).
    std::string interface;
    // Capture through the capture driver (libpcap) rather than the raw socket.
    bool driver = false;
    bool json = false;
    // Save every offered file into this folder (empty: only print URLs).
    std::string downloadFolder;
    // Convert every saved file with this format of the converter's list.
    std::string convertTo;
    bool listPresets = false;
    bool help = false;
};

// Parses the arguments after the program name. False with a message in error
// when they make no sense.
bool ParseScanOptions(const std::vector<std::string>& arguments, ScanOptions& options, std::string& error);

// The text that --help prints.
std::string ScanUsage();
