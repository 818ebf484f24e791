// strandle-capture-helper: the one program that needs CAP_NET_RAW. It opens a
// packet socket that receives nothing yet (protocol 0) -- one that gives
// datagrams from the network header on, or with "--frames" whole link-layer
// frames -- hands its descriptor
// to the program that started it over the Unix socket on descriptor 3, and
// exits. Binding, filtering and reading are left to that program, which runs
// without any privilege. Nothing else is done here, so the capability lends
// nothing beyond one packet socket.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int channel = 3;

bool channelIsASocket()
{
    struct stat info {};
    return fstat(channel, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Sends the errno of the attempt, with the descriptor attached when there is one.
bool report(int error, int descriptor)
{
    iovec payload {&error, sizeof error};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message {};
    message.msg_iov = &payload;
    message.msg_iovlen = 1;
    if (descriptor >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
    }
    return sendmsg(channel, &message, MSG_NOSIGNAL) == ssize_t(sizeof error);
}

} // namespace

int main(int argc, char* argv[])
{
    const bool frames = argc == 2 && std::strcmp(argv[1], "--frames") == 0;
    if ((argc != 1 && !frames) || !channelIsASocket()) {
        std::fputs("strandle-capture-helper is started by Strandle's programs, not by hand.\n", stderr);
        return 2;
    }
    const int descriptor = socket(AF_PACKET, (frames ? SOCK_RAW : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    const int error = descriptor < 0 ? errno : 0;
    return report(error, descriptor) && descriptor >= 0 ? 0 : 1;
}
