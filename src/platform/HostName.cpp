/*
 * Reverse-resolves an IPv4 address with getnameinfo. NI_NAMEREQD makes an address without a name
 * fail rather than come back in numeric form, and that failure becomes the empty text.
 */
#include "platform/HostName.h"

#include <netdb.h>
#include <sys/socket.h>

std::string HostNameOf(in_addr address)
{
    sockaddr_in socketAddress {};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr = address;
    char name[NI_MAXHOST] = {};
    const int result = getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress,
        name, sizeof name, nullptr, 0, NI_NAMEREQD);
    return result == 0 ? std::string(name) : std::string();
}
