#include "ProposedName.h"

#include "StringOperation.h"

using namespace StringOperation;

ProposedName ProposedName::ForUrl(const QString& url, const QTime& now)
{
    const QString name = FileNameFromURL(url);
    if (name.isEmpty())
        return {now.toString(QStringLiteral("HHmmss")), QStringLiteral("flv")};
    return {FileStem(name.right(15)), FileExtension(name)};
}

QString ProposedName::FileName() const
{
    return stem + QLatin1Char('.') + extension;
}
