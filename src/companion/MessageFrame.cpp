/*
 * Writes and reads length-prefixed frames. Encode and EncodeBody put a 4-byte length in host order
 * in front of the body. Decoder gathers fed bytes in pending_, cuts each complete frame into
 * bodies_, and Next hands them out in arrival order. After a fault, pending_ is dropped and Feed
 * ignores all further input.
 */
#include "companion/MessageFrame.h"

#include <QJsonDocument>

#include <cstring>

namespace MessageFrame {

QByteArray Encode(const QJsonObject& message)
{
    return EncodeBody(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QByteArray EncodeBody(QByteArrayView body)
{
    const uint32_t length = uint32_t(body.size());
    QByteArray frame(HeaderSize, Qt::Uninitialized);
    std::memcpy(frame.data(), &length, sizeof length);
    frame.append(body);
    return frame;
}

void Decoder::Feed(QByteArrayView bytes)
{
    if (fault_ != Fault::None)
        return;
    pending_.append(bytes);
    cutFrames();
}

std::optional<QByteArray> Decoder::Next()
{
    if (bodies_.empty())
        return std::nullopt;
    QByteArray body = std::move(bodies_.front());
    bodies_.pop_front();
    return body;
}

void Decoder::cutFrames()
{
    qsizetype at = 0;
    // at walks over pending_. For example, 10 bytes holding a header of 3, a 3-byte body and 3
    // more bytes: one body is cut, at becomes 7, 3 bytes remain (fewer than 4), and the loop
    // stops.
    while (pending_.size() - at >= HeaderSize) {
        uint32_t length = 0;
        std::memcpy(&length, pending_.constData() + at, sizeof length);
        // The length is checked before any wait for its body, so a refused size is never buffered.
        if (length == 0 || length > MaxLength) {
            fault_ = length == 0 ? Fault::EmptyMessage : Fault::TooLarge;
            pending_.clear();
            return;
        }
        if (pending_.size() - at - HeaderSize < qsizetype(length))
            break;
        bodies_.push_back(pending_.mid(at + HeaderSize, length));
        at += HeaderSize + qsizetype(length);
    }
    pending_.remove(0, at);
}

QString FaultReason(Decoder::Fault fault)
{
    switch (fault) {
    case Decoder::Fault::None:
        break;
    case Decoder::Fault::EmptyMessage:
        return QStringLiteral("the message is empty");
    case Decoder::Fault::TooLarge:
        return QStringLiteral("the message is larger than 256 KiB");
    }
    return {};
}

} // namespace MessageFrame
