#pragma once

#include "companion/MessageFrame.h"
#include "detect/BrowserMedia.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class QJsonObject;
class QLocalSocket;

// One client of the companion's socket: answers each message it sends and
// reports each media message taken. A client that breaks the framing is
// answered and let go, one that stays silent is let go after the idle time;
// either way only its own connection ends. The connection deletes itself
// once its socket is closed.
class CompanionConnection : public QObject {
    Q_OBJECT
public:
    // Takes the socket over (as a child).
    CompanionConnection(QLocalSocket* socket, std::chrono::milliseconds idleTime, QObject* parent);

signals:
    void MediaSeen(const BrowserMedia& media);

private:
    void scheduleRead();
    void readFrames();
    // False when the connection was deleted by a receiver of MediaSeen.
    bool answerBodies();
    void answer(const QJsonObject& message);
    void finish();
    void idleTimeout();

    QLocalSocket* socket_;
    MessageFrame::Decoder decoder_;
    QTimer idle_;
    bool readScheduled_ = false;
    bool finishing_ = false;
};
