#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>

// One exchange with the running Strandle over its companion socket: one
// message sent, one answer read. Nothing is sent before the kernel has
// confirmed that the socket's server runs as this same user.
namespace StrandleLink {

enum class Outcome {
    Answered,
    // No socket, or nobody listening on it.
    NotRunning,
    // The server is another user's: nothing was sent to it.
    ForeignServer,
    // Strandle closed, broke the framing or took too long.
    NoAnswer,
};

struct Exchange {
    Outcome outcome = Outcome::NoAnswer;
    // Answered only: the answer's body.
    QByteArray answer;
};

Exchange Send(const QString& socketPath, QByteArrayView body, std::chrono::milliseconds timeout);

} // namespace StrandleLink
