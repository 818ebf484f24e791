#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>

// The framing of the browser's native messaging, used on every leg of the
// companion's path: a 32-bit length in this machine's byte order, then that
// many bytes of UTF-8 JSON.
namespace MessageFrame {

// The largest body accepted; a browser's own limit towards a host is far
// larger, but nothing the companion sends comes near this.
constexpr uint32_t MaxLength = 256 * 1024;
constexpr qsizetype HeaderSize = sizeof(uint32_t);

// The object's compact JSON behind its length.
QByteArray Encode(const QJsonObject& message);
// A body that is already JSON, behind its length (the caller keeps it under
// MaxLength).
QByteArray EncodeBody(QByteArrayView body);

// Cuts a byte stream, fed in chunks of any size, into message bodies. A
// length of 0 or above MaxLength is a fault: the stream cannot be followed
// any further, so the decoder takes nothing more and never allocates the
// announced size. Bodies decoded before the fault are still handed out.
class Decoder {
public:
    enum class Fault { None, EmptyMessage, TooLarge };

    void Feed(QByteArrayView bytes);
    // The next whole body, in the order they came, or nothing.
    std::optional<QByteArray> Next();

    Fault fault() const { return fault_; }
    // True while bytes of an unfinished frame are held: a stream that ends
    // now was cut inside a message.
    bool HoldsPartialFrame() const { return !pending_.isEmpty(); }

private:
    void cutFrames();

    QByteArray pending_;
    std::deque<QByteArray> bodies_;
    Fault fault_ = Fault::None;
};

// The refusal a fault is answered with.
QString FaultReason(Decoder::Fault fault);

} // namespace MessageFrame
