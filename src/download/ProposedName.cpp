/*
 * Builds the offered name from a URL, falling back to the time and "flv", and passes each part
 * through SafeName.
 */
#include "ProposedName.h"

#include "StringOperation.h"

using namespace StringOperation;

ProposedName ProposedName::ForUrl(const QString& url, const QTime& now)
{
    const QString name = FileNameFromURL(url);
    if (name.isEmpty())
        return {now.toString(QStringLiteral("HHmmss")), QStringLiteral("flv")};
    // Only the stem is taken from the last 15 characters; the extension comes from the whole name,
    // so a long name keeps its extension.
    return {SafeName(FileStem(name.right(15))), SafeName(FileExtension(name))};
}

QString ProposedName::SafeName(const QString& name)
{
    QString safe = SafeFileName(name);
    // Control characters become '_' as well.
    for (QChar& c : safe) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return safe;
}

QString ProposedName::FileName() const
{
    return stem + QLatin1Char('.') + extension;
}
