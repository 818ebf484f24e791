#include "platform/CaptureHelper.h"

#include <QCoreApplication>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// The descriptor the helper reads its channel from.
constexpr int helperChannel = 3;

bool isPermissionError(int error)
{
    return error == EPERM || error == EACCES;
}

int socketType(CaptureHelper::Kind kind)
{
    return kind == CaptureHelper::Kind::Frames ? SOCK_RAW : SOCK_DGRAM;
}

// Starts the helper with our end of the channel as its descriptor 3; its pid, or -1.
pid_t startHelper(CaptureHelper::Kind kind, const std::string& helperPath, int channel)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel, helperChannel);
    char* const frames = const_cast<char*>(CaptureHelper::FramesArgument);
    char* const arguments[] = {const_cast<char*>(helperPath.c_str()),
                               kind == CaptureHelper::Kind::Frames ? frames : nullptr, nullptr};
    pid_t pid = -1;
    const int result = posix_spawn(&pid, helperPath.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// The helper's answer: its errno, and the descriptor it passed (or -1).
int receiveDescriptor(int channel, int& error)
{
    int reported = EPERM;
    iovec payload {&reported, sizeof reported};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message {};
    message.msg_iov = &payload;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do {
        received = recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);

    int descriptor = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); received > 0 && header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
            std::memcpy(&descriptor, CMSG_DATA(header), sizeof descriptor);
    }
    // A helper that died or could not run tells nothing: treat it as refused.
    error = received == ssize_t(sizeof reported) ? reported : EPERM;
    if (descriptor >= 0 && error != 0) {
        close(descriptor);
        descriptor = -1;
    }
    return descriptor;
}

int openThroughHelper(CaptureHelper::Kind kind, const std::string& helperPath, int& error)
{
    error = EPERM;
    if (helperPath.empty() || access(helperPath.c_str(), X_OK) != 0)
        return -1;
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        error = errno;
        return -1;
    }
    const pid_t pid = startHelper(kind, helperPath, ends[1]);
    close(ends[1]);
    int descriptor = -1;
    if (pid > 0) {
        descriptor = receiveDescriptor(ends[0], error);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(ends[0]);
    return descriptor;
}

} // namespace

namespace CaptureHelper {

std::string HelperPath()
{
    if (QCoreApplication::instance() == nullptr)
        return {};
    return (QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(FileName)).toStdString();
}

int OpenDescriptor(Kind kind, int& error)
{
    // Protocol 0: nothing is queued until a bind names a protocol.
    const int descriptor = socket(AF_PACKET, socketType(kind) | SOCK_CLOEXEC, 0);
    error = descriptor < 0 ? errno : 0;
    if (descriptor >= 0 || !isPermissionError(error))
        return descriptor;
    return openThroughHelper(kind, HelperPath(), error);
}

std::unique_ptr<PacketSocket> OpenPacketSocket(int& error)
{
    const int descriptor = OpenDescriptor(Kind::Datagrams, error);
    return descriptor < 0 ? nullptr : PacketSocket::adopt(descriptor);
}

} // namespace CaptureHelper
