#pragma once

#include <QJsonObject>
#include <QString>

// The answers on the companion's path, from Strandle to the host and from
// the host to the browser. Their texts never quote the message answered.
namespace CompanionAnswer {

// To a ping: whether Strandle takes media now.
QJsonObject Status(bool reachable, const QString& message);
// A media message was taken.
QJsonObject Accepted();
// A message was not taken, and why.
QJsonObject Refused(const QString& message);

// The texts both ends share.
inline constexpr const char* NotRunning = "Strandle is not running";
inline constexpr const char* Running = "Strandle is running";

} // namespace CompanionAnswer
