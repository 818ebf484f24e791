// The browser companion's message path: the first byte picks a stream of
// frames (even), cut into chunks of (first byte / 2 + 1) bytes for the frame
// decoder, each body then read as a message; or (odd) one message body for
// the parser alone. Whatever a body holds, a message taken carries only an
// http or https address and header values that cannot break a request.

#include "Promise.h"

#include "companion/CompanionMessage.h"
#include "companion/MessageFrame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Checks UTF-16 code units: fails on any C0 control or DEL, except tab when tabAllowed is set.
bool HasNoControl(const QString& text, bool tabAllowed)
{
    return std::none_of(text.begin(), text.end(), [tabAllowed](QChar c) {
        return (c.unicode() < 0x20 && !(tabAllowed && c == QLatin1Char('\t'))) || c.unicode() == 0x7F;
    });
}

void examineBody(QByteArrayView body)
{
    const CompanionMessage message = CompanionMessage::Parse(body);
    switch (message.type) {
    case CompanionMessage::Type::Ping:
        break;
    case CompanionMessage::Type::Refused:
        Promise(!message.reason.isEmpty(), "a refusal has a reason");
        break;
    case CompanionMessage::Type::Media: {
        const QString& url = message.media.URL;
        const QUrl parsed(url);
        // The string must form a valid QUrl whose scheme is http or https.
        Promise(parsed.isValid() && (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https")),
                "a media URL is an http or https address");
        Promise(!parsed.host().isEmpty() && parsed.userInfo().isEmpty(), "a media URL has a host and no credentials");
        Promise(url.size() <= CompanionMessage::MaxUrlLength, "a media URL is within its length");
        // The URL allows no tab, unlike the header values below.
        Promise(!url.contains(QLatin1Char('#')) && !url.contains(QLatin1Char(' ')) && HasNoControl(url, false),
                "a media URL holds no fragment, space or control character");
        const RequestHeaders& headers = message.media.headers;
        Promise(HasNoControl(headers.Referer, true) && HasNoControl(headers.UserAgent, true) && HasNoControl(headers.Cookie, true),
                "header values hold no control character but tab");
        Promise(headers.Referer.size() <= CompanionMessage::MaxRefererLength
                    && headers.UserAgent.size() <= CompanionMessage::MaxUserAgentLength
                    && headers.Cookie.size() <= CompanionMessage::MaxCookieLength,
                "header values are within their lengths");
        // A media message must not also carry a refusal reason.
        Promise(message.reason.isEmpty(), "a message taken has no refusal");
        break;
    }
    }
}

// What one decoding produces: the bodies in order, the decoder's fault at the end, and whether
// bytes of an unfinished frame remain.
struct Decoded {
    std::vector<QByteArray> bodies;
    MessageFrame::Decoder::Fault fault;
    bool partial;
};

Decoded decode(QByteArrayView stream, qsizetype chunkSize)
{
    MessageFrame::Decoder decoder;
    Decoded decoded;
    // Feeds slices of chunkSize bytes (10 bytes in chunks of 4 go in as 4, 4, 2), and after each
    // slice drains every complete body with Next until it returns none.
    for (qsizetype at = 0; at < stream.size(); at += chunkSize) {
        decoder.Feed(stream.sliced(at, std::min(chunkSize, stream.size() - at)));
        while (std::optional<QByteArray> body = decoder.Next())
            decoded.bodies.push_back(*body);
    }
    // Read only after all the input has gone in, so both readings compare their final state.
    decoded.fault = decoder.fault();
    decoded.partial = decoder.HoldsPartialFrame();
    return decoded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Bytes after the selector byte.
    const QByteArrayView rest(data + 1, qsizetype(size - 1));
    // An odd first byte sends the rest straight to the parser as one body.
    if (data[0] % 2 == 1) {
        examineBody(rest);
        return 0;
    }
    // Even first bytes 0 to 254 give chunks of 1 to 128 bytes (6 gives 4).
    const Decoded chunked = decode(rest, data[0] / 2 + 1);
    // The reference decoding feeds everything at once; the max keeps the step at least 1 for an
    // empty stream.
    const Decoded whole = decode(rest, std::max<qsizetype>(rest.size(), 1));
    Promise(chunked.bodies == whole.bodies && chunked.fault == whole.fault && chunked.partial == whole.partial,
            "the frames found do not depend on how the bytes are cut");
    // Once the decoder reports a fault, it holds no partial frame.
    Promise(whole.fault == MessageFrame::Decoder::Fault::None || !whole.partial, "a fault keeps no partial frame");
    // Every decoded body is also run through the parser checks.
    for (const QByteArray& body : chunked.bodies) {
        Promise(!body.isEmpty() && body.size() <= qsizetype(MessageFrame::MaxLength), "a body is within the limit");
        examineBody(body);
    }
    return 0;
}
