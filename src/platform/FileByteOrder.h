#pragma once

#include <cstdint>
#include <cstring>

// Reads the numbers of a capture file written on a machine of either byte
// order: swapped says the writer's order is not ours.
class FileByteOrder {
public:
    explicit FileByteOrder(bool swapped = false)
        : swapped_(swapped)
    {
    }

    bool swapped() const { return swapped_; }

    uint16_t u16(const uint8_t* bytes) const
    {
        uint16_t value;
        std::memcpy(&value, bytes, sizeof value);
        return swapped_ ? __builtin_bswap16(value) : value;
    }

    uint32_t u32(const uint8_t* bytes) const
    {
        uint32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return swapped_ ? __builtin_bswap32(value) : value;
    }

    uint64_t u64(const uint8_t* bytes) const
    {
        uint64_t value;
        std::memcpy(&value, bytes, sizeof value);
        return swapped_ ? __builtin_bswap64(value) : value;
    }

private:
    bool swapped_;
};
