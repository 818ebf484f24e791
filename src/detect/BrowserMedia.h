#pragma once

#include "platform/RequestHeaders.h"

#include <QString>

// A media fetch the browser companion reported: the URL the browser fetched,
// the headers it sent, and whether it is a single file or the manifest of a
// stream of segments (HLS or DASH), which only the transcoder can fetch whole.
struct BrowserMedia {
    enum class Kind { File, Stream };

    QString URL;
    RequestHeaders headers;
    Kind kind = Kind::File;
};
