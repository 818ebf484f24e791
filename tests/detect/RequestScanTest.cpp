#include "detect/RequestScan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The quick scan must agree with a plain search wherever the marker lies,
// including across the edges of the blocks it works in and at the very end.
TEST(RequestScan, AgreesWithAPlainSearchAtEveryOffset)
{
    for (const std::string marker : {"GET /", "Location: "}) {
        for (size_t length = 0; length <= 200; length += 7) {
            for (size_t at = 0; at + marker.size() <= length; ++at) {
                std::string text(length, 'G');
                for (size_t i = 0; i < length; i += 3)
                    text[i] = 'L';
                text.replace(at, marker.size(), marker);
                EXPECT_TRUE(HoldsRequestOrRedirect(text)) << marker << " at " << at << " of " << length;
            }
        }
    }
}

TEST(RequestScan, NearMissesAreNotMarkers)
{
    for (const std::string& text : std::initializer_list<std::string> {"", "G", "GET", "GET  /", "get /", "GET/", "Location:", "Location:x",
                                   "location: ", "LOCATION: ", std::string(300, 'G') + "ETX /"}) {
        EXPECT_FALSE(HoldsRequestOrRedirect(text)) << text;
    }
}

TEST(RequestScan, MarkerCutByTheEndOfTheTextIsNotFound)
{
    const std::string text = std::string(100, 'x') + "GET /";
    EXPECT_TRUE(HoldsRequestOrRedirect(text));
    EXPECT_FALSE(HoldsRequestOrRedirect(std::string_view(text).substr(0, text.size() - 1)));
}

} // namespace
