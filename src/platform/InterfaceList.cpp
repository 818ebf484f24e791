/*
 * Lists the local IPv4 addresses from getifaddrs and orders them around the default route read
 * from /proc/net/route. OrderInterfaces and DefaultRouteInterface take their inputs as arguments
 * and touch no system state. ListInterfaces joins them, and InterfaceHolding looks up one address
 * on its own.
 */
#include "platform/InterfaceList.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace {

in_addr AddressOf(const sockaddr* address)
{
    return address != nullptr && address->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(address)->sin_addr
                                                               : in_addr {};
}

std::string ReadRouteTable()
{
    // An unreadable file yields the empty text, which DefaultRouteInterface turns into no default
    // interface.
    std::ifstream file("/proc/net/route");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

std::vector<InterfaceAddress> OrderInterfaces(const ifaddrs* first, std::string_view defaultRouteInterface)
{
    std::vector<InterfaceAddress> preferred;
    std::vector<InterfaceAddress> others;
    std::vector<InterfaceAddress> loopback;
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        InterfaceAddress item;
        item.name = entry->ifa_name;
        item.address = AddressOf(entry->ifa_addr);
        item.netmask = AddressOf(entry->ifa_netmask);
        // The same field holds the peer of a point-to-point link.
        if ((entry->ifa_flags & IFF_BROADCAST) != 0)
            item.broadcast = AddressOf(entry->ifa_broadaddr);
        // Each address of the default-route interface goes first, even a loopback one. Within each
        // group, entries keep the getifaddrs order.
        if (item.name == defaultRouteInterface)
            preferred.push_back(std::move(item));
        else if ((entry->ifa_flags & IFF_LOOPBACK) != 0)
            loopback.push_back(std::move(item));
        else
            others.push_back(std::move(item));
    }
    preferred.insert(preferred.end(), others.begin(), others.end());
    preferred.insert(preferred.end(), loopback.begin(), loopback.end());
    return preferred;
}

std::string DefaultRouteInterface(std::string_view routeTable)
{
    std::istringstream lines {std::string(routeTable)};
    std::string line;
    std::getline(lines, line); // the column titles
    std::string best;
    unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        unsigned long destination = 0, gateway = 0, flags = 0, references = 0, use = 0, metric = 0, mask = 0;
        // Reads the columns in /proc/net/route order: Iface, then Destination, Gateway and Flags
        // in hex, then RefCnt, Use and Metric in decimal, then Mask in hex. Later columns are
        // ignored.
        fields >> name >> std::hex >> destination >> gateway >> flags >> std::dec >> references >> use >> metric
            >> std::hex >> mask;
        // Keeps only up routes whose destination and mask are both 0, and skips malformed lines.
        // Only a strictly lower metric replaces the best, so eth0 at 100 followed by wlan0 at 100
        // keeps eth0.
        if (!fields || destination != 0 || mask != 0 || (flags & RTF_UP) == 0 || metric >= bestMetric)
            continue;
        best = name;
        bestMetric = metric;
    }
    return best;
}

int ListInterfaces(std::vector<InterfaceAddress>& result)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return errno;
    result = OrderInterfaces(list, DefaultRouteInterface(ReadRouteTable()));
    freeifaddrs(list);
    return 0;
}

std::string InterfaceHolding(in_addr address)
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return {};
    std::string name;
    // Stops at the first entry holding the address. The name is copied before freeifaddrs releases
    // the list.
    for (const ifaddrs* entry = interfaces; entry != nullptr && name.empty(); entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET
            && reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == address.s_addr)
            name = entry->ifa_name;
    }
    freeifaddrs(interfaces);
    return name;
}
