// strandle-capture-helper: the one program that may open packet sockets. The
// program that starts it names an interface and what to capture on it; the
// helper opens the capture, gives up every privilege, and then only forwards
// what it captures over the Unix socket on descriptor 3, until the program
// closes its end. The program never holds a packet socket, so nothing it is
// given can send a packet or reach another interface.
#include "Forwarder.h"
#include "PrivilegeDrop.h"

#include "packet/CaptureChannel.h"
#include "packet/CaptureRequest.h"
#include "packet/PacketRing.h"
#include "version/VersionOption.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using CaptureChannel::Step;
using CaptureChannel::Type;

constexpr int channel = CaptureChannel::HelperDescriptor;

bool ChannelIsASocket()
{
    struct stat info {};
    return fstat(channel, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool Answer(int error, Step step)
{
    const CaptureChannel::Header header {Type::Started, error, step, 0, 0};
    return send(channel, &header, sizeof header, MSG_NOSIGNAL) == ssize_t(sizeof header);
}

} // namespace

int main(int argc, char* argv[])
{
    // Answered before any capture is opened; printing uses nothing the capability allows.
    if (VersionOption::IsOnlyArgument(argc, argv))
        return VersionOption::Print("strandle-capture-helper");
    // Whatever else the starting program left open is none of the helper's business.
    closefrom(channel + 1);
    if (!ChannelIsASocket()) {
        std::fputs("strandle-capture-helper is started by Strandle's programs, not by hand.\n", stderr);
        return 2;
    }
    const std::optional<CaptureRequest> request
        = CaptureRequest::FromArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (!request) {
        Answer(EINVAL, Step::Request);
        return 2;
    }
    PacketRing::Opened opened = PacketRing::Open(*request);
    // Whatever happened, nothing more needs a privilege.
    if (const int error = DropPrivileges()) {
        Answer(error, Step::Privilege);
        return 1;
    }
    if (!opened.ring) {
        Answer(opened.error, opened.step);
        return 1;
    }
    if (!Answer(0, Step::None))
        return 0;
    return Forwarder(*opened.ring, channel, request->Snap()).Run();
}
