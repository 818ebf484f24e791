#pragma once

#include "packet/CaptureRequest.h"

#include <linux/filter.h>

#include <vector>

// The kernel filter of a capture, so that unwanted packets never take room
// in its ring: datagrams keep IPv4 only, frames keep every protocol, both
// cut at the request's snap length. Loopback shows each packet twice,
// leaving and arriving; only the arriving copy is kept.
std::vector<sock_filter> CaptureProgram(const CaptureRequest& request);

// A filter that keeps nothing, which ends reception at once.
std::vector<sock_filter> RefuseAllProgram();
