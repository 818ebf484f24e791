#pragma once

#include "capture/cRawSocket.h"
#include "platform/PacketSocket.h"

#include <netinet/in.h>

#include <deque>
#include <memory>

// A stand-in for the kernel's packet socket: a Unix datagram socket pair
// carries the "captured" datagrams (the test writes them to Script::peer),
// and the other calls a packet socket makes (bind, filter, error notes,
// statistics) answer from a script the test fills in.
namespace ScriptedPacketSocket {

struct Script {
    int openError = 0;
    int bindError = 0;
    int receiveAllError = 0;
    int stopError = 0;
    std::deque<int> pendingErrors;
    std::deque<int> receiveErrors; // answered before any queued datagram
    bool interfaceExists = true;
    std::deque<uint64_t> drops;
    int opened = 0;
    int open = 0; // sockets not yet destroyed
    int closed = 0;
    int peer = -1; // where the test writes datagrams for the latest socket
    in_addr boundTo {};
};

// Opens a scripted socket for every ConnectSock, or fails with Script::openError.
cRawSocket::SocketOpener ScriptedOpener(std::shared_ptr<Script> script);

} // namespace ScriptedPacketSocket
