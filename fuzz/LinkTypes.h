#pragma once

#include "platform/LinkLayer.h"

#include <array>

// The link types the link-layer target chooses from by its first byte; the
// seed maker writes a frame's type as its index here.
inline constexpr std::array<int, 9> fuzzLinkTypes = {
    LinkLayer::BsdLoopback,     LinkLayer::Ethernet,    LinkLayer::RawIp,
    LinkLayer::RawIpOpenBsd,    LinkLayer::RawIpLinkType, LinkLayer::OpenBsdLoopback,
    LinkLayer::LinuxCooked,     LinkLayer::RawIpv4,     LinkLayer::LinuxCooked2,
};
