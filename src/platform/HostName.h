#pragma once

#include <netinet/in.h>

#include <string>

// The host name recorded for an IPv4 address (hosts file, then DNS); the empty
// text when no name is found. May wait for a name server.
std::string HostNameOf(in_addr address);
