#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CaptureInput;

// Words why a part of a capture file could not be read whole: the file ends
// inside it, or reading failed there. The place is the byte of the file at
// which the part starts.
namespace CaptureTruncation {

// part names what was read: "the file header", "record 12", ...
std::string describe(const CaptureInput& input, const std::string& part, size_t wanted, size_t got);

// "record 12", counting from 1.
std::string record(uint64_t number);

} // namespace CaptureTruncation
