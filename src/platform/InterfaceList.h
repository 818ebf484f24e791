#pragma once

#include <netinet/in.h>

#include <string>
#include <string_view>
#include <vector>

struct ifaddrs;

// One IPv4 address of a local network interface.
struct InterfaceAddress {
    std::string name;
    in_addr address {};
    in_addr netmask {};
    in_addr broadcast {}; // 0 when the interface has no broadcast address
};

// The local IPv4 addresses, one entry per address, in the order a host should
// offer them: the interface that carries the default route first (it is where
// a browser's traffic goes), loopback last (it rarely carries anything worth
// watching), the rest in the kernel's order. Returns 0 or the errno of the
// failing call; a missing routing table only loses the default-first rule.
int ListInterfaces(std::vector<InterfaceAddress>& result);

// The name of the interface that holds `address`; empty when none does.
std::string InterfaceHolding(in_addr address);

// The ordering above, over a list as getifaddrs returns it: entries without
// an IPv4 address are left out.
std::vector<InterfaceAddress> OrderInterfaces(const ifaddrs* first, std::string_view defaultRouteInterface);

// The interface of the default route in a routing table written as
// /proc/net/route writes it: the up route to 0.0.0.0/0 with the lowest
// metric. The empty text when there is none.
std::string DefaultRouteInterface(std::string_view routeTable);
