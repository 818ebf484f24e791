/*
 * Opens the browser companion's local socket and admits only clients that run as this process's
 * effective user. Listen first runs ClearStaleSocket, which checks what already sits at the path
 * and removes an old socket only when no running copy answers on it, and then starts listening.
 * For each new connection, the peer's uid recorded by the kernel is compared with geteuid before a
 * CompanionConnection is made for it. That connection's MediaSeen is passed on as the server's own
 * signal.
 */
#include "companion/CompanionServer.h"

#include "companion/CompanionConnection.h"
#include "companion/PeerCredentials.h"
#include "platform/SingleInstance.h"

#include <QFile>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a running copy has to take the probe's connection.
constexpr int ProbeMs = 1000;

// Makes the path free for a new socket: nothing there, or a socket no copy
// answers on any more, which is removed. Any other file is left alone.
bool ClearStaleSocket(const QString& path, QString* error)
{
    struct stat status {};
    // lstat does not follow a symlink, so a link at the path is judged as a link, not as its
    // target. Any lstat failure, such as nothing being there, counts as a free path.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return true;
    if (!S_ISSOCK(status.st_mode)) {
        *error = QStringLiteral("%1 is not a socket; it is left alone").arg(path);
        return false;
    }
    QLocalSocket probe;
    probe.connectToServer(path);
    // A connection made within ProbeMs means a live copy owns the socket; a refused or timed-out
    // attempt marks it as stale.
    if (probe.waitForConnected(ProbeMs)) {
        probe.abort();
        *error = QStringLiteral("another copy of Strandle listens on %1").arg(path);
        return false;
    }
    if (!QLocalServer::removeServer(path)) {
        *error = QStringLiteral("cannot remove the old socket %1").arg(path);
        return false;
    }
    return true;
}

} // namespace

CompanionServer::CompanionServer(QObject* parent)
    : QObject(parent)
{
    // Set before listen, so the socket file gets access for its owner only.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &CompanionServer::acceptConnections);
}

bool CompanionServer::Listen(QString* error)
{
    const QString path = SocketPath();
    if (!ClearStaleSocket(path, error))
        return false;
    if (!server_.listen(path)) {
        *error = server_.errorString();
        return false;
    }
    return true;
}

QString CompanionServer::SocketPath()
{
    return SingleInstance::RuntimeFolder() + QStringLiteral("/strandle-companion");
}

void CompanionServer::acceptConnections()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        const std::optional<uid_t> peer = PeerUid(int(socket->socketDescriptor()));
        // A peer whose credentials cannot be read is closed, just like a peer of another user.
        if (!peer || *peer != geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new CompanionConnection(socket, idleTime_, this);
        connect(connection, &CompanionConnection::MediaSeen, this, &CompanionServer::MediaSeen);
    }
}
