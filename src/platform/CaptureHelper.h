#pragma once

#include "platform/PacketSocket.h"

#include <memory>
#include <string>

// Opening a packet socket needs CAP_NET_RAW, which the programs never hold
// themselves. A process that has it (root) opens the socket directly; any
// other asks the small helper program beside it, which alone is granted the
// capability, to open one and pass the descriptor over a Unix socket.
namespace CaptureHelper {

// The helper's file name, looked for beside the running program.
inline constexpr const char* FileName = "strandle-capture-helper";
// The helper's one argument when whole link-layer frames are wanted.
inline constexpr const char* FramesArgument = "--frames";

enum class Kind {
    Datagrams, // from the network header on (SOCK_DGRAM)
    Frames,    // whole link-layer frames (SOCK_RAW)
};

// The helper beside the running program (empty without a QCoreApplication).
std::string HelperPath();

// A packet socket descriptor that receives nothing until it is bound with a
// protocol, or -1 with error set: the helper's errno, EPERM when neither way
// could open one.
int OpenDescriptor(Kind kind, int& error);

// The datagram socket of the raw capture endpoint, opened the same way.
std::unique_ptr<PacketSocket> OpenPacketSocket(int& error);

} // namespace CaptureHelper
