/*
 * Reads framed messages from the input descriptor and answers each in turn on the output, until
 * the input ends or its framing breaks. Run feeds raw chunks to a decoder. answerTo sorts each
 * body into a ping, which is rebuilt, or media, which is passed on as it came. Both go through
 * exchange, which turns the link's outcome into Strandle's own answer or a locally built failure
 * answer, and write frames the result back.
 */
#include "HostSession.h"

#include "StrandleLink.h"

#include "companion/CompanionAnswer.h"
#include "companion/CompanionMessage.h"
#include "companion/MessageFrame.h"

#include <QJsonDocument>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace {

using StrandleLink::Outcome;

// Strandle answers at once; a wait this long means it hangs.
constexpr std::chrono::seconds AnswerTime(10);

const QString ForeignServer = QStringLiteral("Strandle's socket belongs to another user");
const QString NoAnswer = QStringLiteral("Strandle did not answer");

void Report(const QString& problem)
{
    std::fprintf(stderr, "strandle-companion: %s\n", qPrintable(problem));
}

// Strandle's answer as it came, when it is an answer at all.
std::optional<QJsonObject> AnswerObject(const QByteArray& body)
{
    // A body that parses but is not an object with a string type counts as no answer, so exchange
    // reports that Strandle did not answer.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject() || !document.object().value(QLatin1StringView("type")).isString())
        return std::nullopt;
    return document.object();
}

} // namespace

HostSession::HostSession(int input, int output, QString socketPath)
    : input_(input)
    , output_(output)
    , socketPath_(std::move(socketPath))
{
}

int HostSession::Run()
{
    MessageFrame::Decoder decoder;
    char chunk[65536];
    for (;;) {
        const ssize_t length = read(input_, chunk, sizeof chunk);
        // A read cut short by a signal is retried; zero (end of input) and any other error both
        // end the session.
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0) {
            if (!decoder.HoldsPartialFrame())
                return 0;
            Report(QStringLiteral("the input ended inside a message"));
            return 1;
        }
        decoder.Feed(QByteArrayView(chunk, length));
        // One chunk may complete several messages, and each is answered in order before the next
        // read.
        while (std::optional<QByteArray> body = decoder.Next()) {
            if (!write(answerTo(*body)))
                return 1;
        }
        // A fault is checked only after the complete messages before it have been answered. The
        // result of writing the refusal does not change the exit status.
        if (decoder.fault() != MessageFrame::Decoder::Fault::None) {
            const QString reason = MessageFrame::FaultReason(decoder.fault());
            Report(QStringLiteral("refusing the input: %1").arg(reason));
            write(CompanionAnswer::Refused(reason));
            return 1;
        }
    }
}

QJsonObject HostSession::answerTo(const QByteArray& body) const
{
    const CompanionMessage message = CompanionMessage::Parse(body);
    switch (message.type) {
    case CompanionMessage::Type::Ping:
        return ping();
    case CompanionMessage::Type::Media:
        return forward(body);
    case CompanionMessage::Type::Refused:
        break;
    }
    // An unknown or malformed message gets a refusal carrying the parser's reason.
    return CompanionAnswer::Refused(message.reason);
}

QJsonObject HostSession::ping() const
{
    const QByteArray body = QJsonDocument(QJsonObject {{QStringLiteral("type"), QStringLiteral("ping")}}).toJson(QJsonDocument::Compact);
    // A failed ping is worded as a status of false rather than a refusal.
    return exchange(body, [](const QString& reason) { return CompanionAnswer::Status(false, reason); });
}

// The browser's own message goes on unchanged; Strandle reads it with the
// same rules.
QJsonObject HostSession::forward(const QByteArray& body) const
{
    return exchange(body, [](const QString& reason) { return CompanionAnswer::Refused(reason); });
}

// Strandle's answer to body, or why there is none as failed words it.
QJsonObject HostSession::exchange(const QByteArray& body, const std::function<QJsonObject(const QString&)>& failed) const
{
    const StrandleLink::Exchange exchange = StrandleLink::Send(socketPath_, body, AnswerTime);
    switch (exchange.outcome) {
    case Outcome::Answered:
        if (const std::optional<QJsonObject> answer = AnswerObject(exchange.answer))
            return *answer;
        // An answer that cannot be used falls through to the same failure as no answer at all.
        break;
    case Outcome::NotRunning:
        return failed(QLatin1StringView(CompanionAnswer::NotRunning));
    case Outcome::ForeignServer:
        return failed(ForeignServer);
    case Outcome::NoAnswer:
        break;
    }
    return failed(NoAnswer);
}

bool HostSession::write(const QJsonObject& answer) const
{
    const QByteArray bytes = MessageFrame::Encode(answer);
    QByteArrayView left(bytes);
    // A short write is resumed from where it stopped; a write of zero, or an error other than
    // EINTR, gives up with false.
    while (!left.isEmpty()) {
        const ssize_t written = ::write(output_, left.data(), size_t(left.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        left = left.sliced(written);
    }
    return true;
}
