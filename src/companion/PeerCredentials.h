#pragma once

#include <sys/types.h>

#include <optional>

// The user of the process at the other end of a connected local socket, as
// the kernel recorded it when the connection was made (for a client, when
// the server started listening): no peer can claim another user's.
std::optional<uid_t> PeerUid(int socketDescriptor);
