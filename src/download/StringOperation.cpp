/*
 * Text rules for file and folder names. Each forbidden character, including the full-width colon,
 * becomes "_".
 */
#include "download/StringOperation.h"

#include <array>

namespace StringOperation {

namespace {

const QChar fullWidthColon(0xFF1A);

QString replaceEach(QString text, QStringView characters)
{
    for (const QChar c : characters)
        text.replace(c, QLatin1Char('_'));
    return text;
}

bool endsInMediaExtension(const QString& url)
{
    static const std::array<QLatin1String, 8> lastFour = {
        QLatin1String(".flv"), QLatin1String(".f4v"), QLatin1String("iflv"), QLatin1String(".mp4"),
        QLatin1String(".mp3"), QLatin1String(".wmv"), QLatin1String(".wma"), QLatin1String(".avi")};
    const QString lower = url.toLower();
    for (const QLatin1String& extension : lastFour) {
        if (lower.endsWith(extension))
            return true;
    }
    return lower.endsWith(QLatin1String(".rm")) || lower.endsWith(QLatin1String(".rmvb"));
}

} // namespace

QString SafeFileName(const QString& name)
{
    const QString forbidden = QString(fullWidthColon) + QStringLiteral(":/*?<>|");
    return replaceEach(name, forbidden);
}

QString SafeFolderPath(const QString& path)
{
    const QString forbidden = QString(fullWidthColon) + QStringLiteral("*?<>|");
    QString safe = replaceEach(path, forbidden);
    // An empty path gives "/".
    if (!safe.endsWith(QLatin1Char('/')))
        safe += QLatin1Char('/');
    return safe;
}

QString FileNameFromURL(const QString& url)
{
    // The check ignores case and looks at the end of the whole URL, so a query after the extension
    // yields the empty text.
    if (!endsInMediaExtension(url))
        return {};
    return SafeFileName(url.mid(url.lastIndexOf(QLatin1Char('/')) + 1));
}

QString FileExtension(const QString& name)
{
    // Without a ".", -1 + 1 is 0, so the whole name is returned.
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
}

QString FileStem(const QString& name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // This cuts at the first dot: "a.b.mp4" gives "a", and ".mp4" gives the empty text.
    return dot < 0 ? QString() : name.left(dot);
}

} // namespace StringOperation
