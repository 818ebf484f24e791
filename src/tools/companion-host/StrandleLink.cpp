/*
 * Connects to the companion socket and checks that its server runs as this process's effective
 * user. It then sends one framed body and reads back one framed answer, all under one deadline
 * fixed at the start of Send. Every failure after the user check becomes a default Exchange, whose
 * outcome is NoAnswer.
 */
#include "StrandleLink.h"

#include "companion/MessageFrame.h"
#include "companion/PeerCredentials.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace StrandleLink {

namespace {

using Clock = std::chrono::steady_clock;

// Closes the descriptor when the exchange ends, however it ends.
class Descriptor {
public:
    // Owns fd. A negative value is held but never closed, and copying is forbidden so the
    // descriptor is closed only once.
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int Connect(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path or longer is refused, so the zero-filled address always keeps a
    // terminating zero byte.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits until the descriptor is ready for the events or the deadline passes.
bool Await(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // The time left is recomputed on each pass, so a poll interrupted by a signal does not
        // stretch the deadline; less than one millisecond left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry {fd, events, 0};
        const int ready = poll(&entry, 1, int(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool SendAll(int fd, QByteArrayView bytes, Clock::time_point deadline)
{
    while (!bytes.isEmpty()) {
        if (!Await(fd, POLLOUT, deadline))
            return false;
        // The send does not block once poll reports room; EAGAIN and EINTR just wait again, and
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
        const ssize_t sent = send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        if (sent > 0)
            bytes = bytes.sliced(sent);
    }
    return true;
}

Exchange ReadAnswer(int fd, Clock::time_point deadline)
{
    MessageFrame::Decoder decoder;
    char chunk[16384];
    for (;;) {
        // Only the first complete frame is returned; anything Strandle sends after it is ignored.
        if (std::optional<QByteArray> body = decoder.Next())
            return {Outcome::Answered, std::move(*body)};
        if (decoder.fault() != MessageFrame::Decoder::Fault::None || !Await(fd, POLLIN, deadline))
            return {};
        const ssize_t length = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        // Zero means Strandle closed the connection before a full answer arrived.
        if (length == 0 || (length < 0 && errno != EINTR && errno != EAGAIN))
            return {};
        if (length > 0)
            decoder.Feed(QByteArrayView(chunk, length));
    }
}

} // namespace

Exchange Send(const QString& socketPath, QByteArrayView body, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    const Descriptor socket(Connect(socketPath));
    if (socket.get() < 0)
        return {Outcome::NotRunning, {}};
    const std::optional<uid_t> server = PeerUid(socket.get());
    // A peer whose user cannot be read is treated like another user's, and nothing is sent to it.
    if (!server || *server != geteuid())
        return {Outcome::ForeignServer, {}};
    if (!SendAll(socket.get(), MessageFrame::EncodeBody(body), deadline))
        return {};
    return ReadAnswer(socket.get(), deadline);
}

} // namespace StrandleLink
