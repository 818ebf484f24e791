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

// A socket that receives nothing until receiveAll(), or nothing with error
// set: the helper's errno, EPERM when neither way could open one.
std::unique_ptr<PacketSocket> OpenPacketSocket(const std::string& helperPath, int& error);

} // namespace CaptureHelper
