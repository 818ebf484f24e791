// strandle-companion: the browser's native-messaging host. The browser
// starts it for its companion extension and talks to it over stdin and
// stdout; each message goes on to the running Strandle over the user's own
// local socket, and the answer comes back. Arguments the browser passes (the
// extension's origin, the host manifest's path) are not needed.

#include "HostSession.h"

#include "companion/CompanionServer.h"
#include "version/VersionOption.h"

#include <csignal>

#include <unistd.h>

int main(int argc, char* argv[])
{
    if (VersionOption::IsOnlyArgument(argc, argv))
        return VersionOption::Print("strandle-companion");
    // A browser or a Strandle that went away shows as a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    return HostSession(STDIN_FILENO, STDOUT_FILENO, CompanionServer::SocketPath()).Run();
}
