#pragma once

#include "capture/cRawSocket.h"
#include "packet/PacketSocket.h"

#include <deque>
#include <memory>
#include <string>

// A stand-in for a capture: a Unix datagram socket pair carries the
// "captured" datagrams (the test writes them to Script::peer), and the rest
// (starting it, error notes, its end, statistics) answers from a script the
// test fills in.
namespace ScriptedPacketSocket {

struct Script {
    int openError = 0;      // refused when opening the socket
    int bindError = 0;      // refused when binding to the interface
    int receiveAllError = 0; // refused when attaching the filter
    int stopError = 0;
    std::deque<int> pendingErrors;
    std::deque<int> receiveErrors; // answered before any queued datagram
    bool ended = false;
    std::deque<uint64_t> drops;
    int opened = 0;
    int open = 0; // sockets not yet destroyed
    int closed = 0;
    int peer = -1; // where the test writes datagrams for the latest socket
    std::string interface; // of the latest request
};

// Opens a scripted capture for every ConnectSock, or fails at the first step the script refuses.
cRawSocket::SocketOpener ScriptedOpener(std::shared_ptr<Script> script);

} // namespace ScriptedPacketSocket
