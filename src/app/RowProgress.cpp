#include "app/RowProgress.h"

#include <QRegularExpression>

#include <algorithm>

std::optional<int> RowProgress(const QString& status)
{
    // Anchored at both ends: only the whole text of a running job counts.
    static const QRegularExpression downloading(QStringLiteral("^Downloading [0-9.,]+MB\\((-?[0-9]{1,9})%\\)$"));
    static const QRegularExpression converting(QStringLiteral("^Convertting \\((-?[0-9]{1,9})%\\)$"));
    for (const QRegularExpression* form : {&downloading, &converting}) {
        const QRegularExpressionMatch match = form->match(status);
        if (match.hasMatch())
            return std::clamp(match.captured(1).toInt(), 0, 100);
    }
    return std::nullopt;
}
