#include "detect/RequestScan.h"

#include <cstdint>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view request = "GET /";
constexpr std::string_view redirect = "Location: ";

bool startsMarker(std::string_view text, size_t at)
{
    const std::string_view rest = text.substr(at);
    return rest.starts_with(request) || rest.starts_with(redirect);
}

bool scanTail(std::string_view text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == 'G' || c == 'L') && startsMarker(text, i))
            return true;
    }
    return false;
}

} // namespace

bool HoldsRequestOrRedirect(std::string_view text)
{
#if defined(__SSE2__)
    // Sixteen bytes at a time: find every 'G' or 'L' and check the marker there.
    const __m128i g = _mm_set1_epi8('G');
    const __m128i l = _mm_set1_epi8('L');
    size_t i = 0;
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        auto hits = static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, g), _mm_cmpeq_epi8(block, l))));
        while (hits != 0) {
            if (startsMarker(text, i + static_cast<size_t>(std::countr_zero(hits))))
                return true;
            hits &= hits - 1;
        }
    }
    return scanTail(text, i);
#else
    return scanTail(text, 0);
#endif
}
