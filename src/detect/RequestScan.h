#pragma once

#include <string_view>

// Cheap first look at a packet's text: does it hold "GET /" or "Location: "
// anywhere? Only such packets can yield a candidate URL, and most bytes on the
// wire belong to packets that hold neither, so this one pass is the detector's
// hot path.
bool HoldsRequestOrRedirect(std::string_view text);
