#pragma once

#include "packet/CaptureChannel.h"
#include "packet/CaptureRequest.h"
#include "packet/PacketSocket.h"

#include <memory>
#include <string>

// Opening a capture needs CAP_NET_RAW, which the programs never hold
// themselves. A process that has it (root) captures directly; any other asks
// the small helper program beside it, which alone is granted the capability
// and is executable only by the members of one group: the helper captures
// and forwards what it receives.
namespace CaptureHelper {

// The helper's file name, looked for beside the running program.
inline constexpr const char* FileName = "strandle-capture-helper";
// The group whose members may run the helper, and so read this machine's traffic.
inline constexpr const char* GroupName = "strandle-capture";

struct Opened {
    std::unique_ptr<PacketSocket> capture; // null on failure
    int error = 0;
    CaptureChannel::Step step = CaptureChannel::Step::None;
};

// The helper beside the running program (empty without a QCoreApplication).
std::string HelperPath();

// A running capture for the request: directly when this process may open
// packet sockets, else through the helper at helperPath. A permission error
// when neither way works.
Opened OpenWith(const CaptureRequest& request, const std::string& helperPath);

// The same, through the helper beside the running program.
Opened Open(const CaptureRequest& request);

} // namespace CaptureHelper
