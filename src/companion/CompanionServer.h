#pragma once

#include "detect/BrowserMedia.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

// The local socket on which the browser companion's host hands Strandle the
// media the browser fetched. Only the user Strandle runs as can use it: the
// socket file is the owner's alone, and a client of another user, which
// the kernel names when it connects, is closed before a byte is read.
class CompanionServer : public QObject {
    Q_OBJECT
public:
    explicit CompanionServer(QObject* parent = nullptr);

    // Starts listening on SocketPath(). A socket left by a copy that died is
    // replaced; one that a running copy answers on is left to it (false).
    bool Listen(QString* error);

    // The user's runtime folder, then "strandle-companion".
    static QString SocketPath();

    // How long a client may stay silent before it is let go.
    void SetIdleTime(std::chrono::milliseconds idleTime) { idleTime_ = idleTime; }

signals:
    void MediaSeen(const BrowserMedia& media);

private:
    void acceptConnections();

    QLocalServer server_;
    std::chrono::milliseconds idleTime_ {std::chrono::seconds(10)};
};
