#include "companion/CompanionConnection.h"

#include "companion/CompanionAnswer.h"
#include "companion/CompanionMessage.h"

#include <QLocalSocket>
#include <QPointer>

namespace {

// At most one frame is read at a time: a client that floods the socket
// costs this much memory, not what it sends.
constexpr qsizetype ReadChunk = MessageFrame::HeaderSize + MessageFrame::MaxLength;

} // namespace

CompanionConnection::CompanionConnection(QLocalSocket* socket, std::chrono::milliseconds idleTime, QObject* parent)
    : QObject(parent)
    , socket_(socket)
{
    socket_->setParent(this);
    socket_->setReadBufferSize(ReadChunk);
    idle_.setSingleShot(true);
    idle_.setInterval(idleTime);
    connect(&idle_, &QTimer::timeout, this, &CompanionConnection::idleTimeout);
    connect(socket_, &QLocalSocket::readyRead, this, &CompanionConnection::scheduleRead);
    connect(socket_, &QLocalSocket::disconnected, this, &QObject::deleteLater);
    idle_.start();
    if (socket_->bytesAvailable() > 0)
        scheduleRead();
}

// Reading happens from the event loop, not inside the socket's own signal:
// a receiver of MediaSeen may delete the server, this connection and its
// socket with it, and the socket's code must not be on the stack then.
void CompanionConnection::scheduleRead()
{
    if (readScheduled_)
        return;
    readScheduled_ = true;
    QMetaObject::invokeMethod(this, &CompanionConnection::readFrames, Qt::QueuedConnection);
}

void CompanionConnection::readFrames()
{
    readScheduled_ = false;
    if (finishing_)
        return;
    idle_.start();
    while (socket_->bytesAvailable() > 0 && decoder_.fault() == MessageFrame::Decoder::Fault::None) {
        decoder_.Feed(socket_->read(ReadChunk));
        if (!answerBodies())
            return;
    }
    if (decoder_.fault() != MessageFrame::Decoder::Fault::None) {
        answer(CompanionAnswer::Refused(MessageFrame::FaultReason(decoder_.fault())));
        finish();
    }
}

bool CompanionConnection::answerBodies()
{
    while (std::optional<QByteArray> body = decoder_.Next()) {
        const CompanionMessage message = CompanionMessage::Parse(*body);
        switch (message.type) {
        case CompanionMessage::Type::Ping:
            answer(CompanionAnswer::Status(true, QLatin1StringView(CompanionAnswer::Running)));
            break;
        case CompanionMessage::Type::Refused:
            answer(CompanionAnswer::Refused(message.reason));
            break;
        case CompanionMessage::Type::Media: {
            answer(CompanionAnswer::Accepted());
            const QPointer<CompanionConnection> alive(this);
            emit MediaSeen(message.media);
            if (!alive)
                return false;
            break;
        }
        }
    }
    return true;
}

void CompanionConnection::answer(const QJsonObject& message)
{
    socket_->write(MessageFrame::Encode(message));
}

// Closes once the answers are written; a client that does not take them
// is cut off when the idle time runs out again.
void CompanionConnection::finish()
{
    finishing_ = true;
    idle_.start();
    socket_->disconnectFromServer();
}

void CompanionConnection::idleTimeout()
{
    if (!finishing_) {
        finish();
        return;
    }
    socket_->abort();
    deleteLater();
}
