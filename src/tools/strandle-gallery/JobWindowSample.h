#pragma once

#include "app/frmDownload.h"

#include <memory>

// The program's own job window offering a sample file: its fields are filled
// directly, without a URL, so no size probe runs.
std::unique_ptr<frmDownload> JobWindowSample();
