/*
 * Answers whether a text holds "GET /" or "Location: " anywhere, byte by byte, or with AVX2 when
 * the processor has it and the text has at least 33 bytes. The vector path only finds positions
 * where "GE" or "Lo" starts and hands each to the same full-marker check the byte path uses, so
 * both paths give the same answer.
 */
#include "detect/RequestScan.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::string_view request = "GET /";
constexpr std::string_view redirect = "Location: ";

bool startsMarker(std::string_view text, size_t at)
{
    const std::string_view rest = text.substr(at);
    return rest.starts_with(request) || rest.starts_with(redirect);
}

bool scanBytes(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == 'G' || c == 'L') && startsMarker(text, i))
            return true;
    }
    return false;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define STRANDLE_SCAN_AVX2 1

// Positions in [at, at + 32) where "GE" or "Lo" starts (reads 33 bytes).
__attribute__((target("avx2"))) __m256i candidateStarts(const char* at)
{
    // The second load is shifted by one byte, so lane k compares byte k with 'G' or 'L' and byte
    // k+1 with 'E' or 'o'; a lane is all ones where both match.
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i request = _mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('G')),
                                             _mm256_cmpeq_epi8(second, _mm256_set1_epi8('E')));
    const __m256i redirect = _mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('L')),
                                              _mm256_cmpeq_epi8(second, _mm256_set1_epi8('o')));
    return _mm256_or_si256(request, redirect);
}

bool markerAmong(std::string_view text, size_t base, uint64_t hits)
{
    // Each round takes the lowest set bit, whose position is the byte offset from base, and clears
    // it.
    for (; hits != 0; hits &= hits - 1) {
        if (startsMarker(text, base + static_cast<size_t>(std::countr_zero(hits))))
            return true;
    }
    return false;
}

// 64 positions a round; a round without a "GE" or "Lo" costs one test. The
// rest is covered by one last block that overlaps what was already seen
// (the last byte cannot start a marker). Needs at least 33 bytes.
__attribute__((target("avx2"))) bool scanAvx2(std::string_view text)
{
    size_t i = 0;
    // A round reads bytes i to i+64, so it needs 65 bytes.
    for (; i + 65 <= text.size(); i += 64) {
        const __m256i low = candidateStarts(text.data() + i);
        const __m256i high = candidateStarts(text.data() + i + 32);
        const __m256i any = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(any, any))
            continue;
        const uint64_t hits = uint32_t(_mm256_movemask_epi8(low))
            | uint64_t(uint32_t(_mm256_movemask_epi8(high))) << 32;
        if (markerAmong(text, i, hits))
            return true;
    }
    for (; i + 33 <= text.size(); i += 32) {
        if (markerAmong(text, i, uint32_t(_mm256_movemask_epi8(candidateStarts(text.data() + i)))))
            return true;
    }
    // For 40 bytes the 32-byte loop covers starts 0 to 31 and this block starts at 7, covering 32
    // to 38; when only the last byte is left, no block is needed.
    const size_t last = text.size() - 33;
    return i < text.size() - 1
        && markerAmong(text, last, uint32_t(_mm256_movemask_epi8(candidateStarts(text.data() + last))));
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

bool HoldsRequestOrRedirect(std::string_view text)
{
#if defined(STRANDLE_SCAN_AVX2)
    if (hasAvx2 && text.size() >= 33)
        return scanAvx2(text);
#endif
    return scanBytes(text);
}
