/*
 * Builds the error text for a part of a capture file that was read short. A read failure recorded
 * by the input takes precedence over the truncation wording.
 */
#include "platform/CaptureTruncation.h"

#include "platform/CaptureInput.h"

namespace CaptureTruncation {

std::string describe(const CaptureInput& input, const std::string& part, size_t wanted, size_t got)
{
    const std::string place = part + " at byte " + std::to_string(input.position());
    if (!input.failure().empty())
        return "cannot read " + place + ": " + input.failure();
    // For "record 3" at byte 24, wanted 16 and got 5, this gives "truncated file: record 3 at byte
    // 24 needs 16 bytes, the file ends after 5 of them".
    return "truncated file: " + place + " needs " + std::to_string(wanted) + " bytes, the file ends after "
        + std::to_string(got) + " of them";
}

std::string record(uint64_t number)
{
    return "record " + std::to_string(number);
}

} // namespace CaptureTruncation
