/*
 * Builds the JSON answers on the companion's path: each has a "type" of status, accepted or
 * refused, and status and refused also carry a message.
 */
#include "companion/CompanionAnswer.h"

namespace CompanionAnswer {

QJsonObject Status(bool reachable, const QString& message)
{
    return {{QStringLiteral("type"), QStringLiteral("status")},
            {QStringLiteral("reachable"), reachable},
            {QStringLiteral("message"), message}};
}

QJsonObject Accepted()
{
    return {{QStringLiteral("type"), QStringLiteral("accepted")}};
}

QJsonObject Refused(const QString& message)
{
    return {{QStringLiteral("type"), QStringLiteral("refused")}, {QStringLiteral("message"), message}};
}

} // namespace CompanionAnswer
