/*
 * Reads a connected local socket's peer uid through SO_PEERCRED, giving nothing on a bad
 * descriptor or any failure.
 */
#include "companion/PeerCredentials.h"

#include <sys/socket.h>

std::optional<uid_t> PeerUid(int socketDescriptor)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (socketDescriptor < 0 || getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}
