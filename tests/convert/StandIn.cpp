#include "StandIn.h"

#include <QFile>

#include <gtest/gtest.h>

StandIn::StandIn()
{
    const QString transcoder = folder_.filePath(QStringLiteral("avformat.dll"));
    EXPECT_TRUE(QFile::copy(QStringLiteral(STAND_IN_TRANSCODER), transcoder));
    EXPECT_TRUE(QFile::setPermissions(transcoder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QString StandIn::Script(const QString& Name, const QStringList& Directives) const
{
    const QString path = Path(Name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& directive : Directives)
        file.write(directive.toLatin1() + '\n');
    return path;
}

QStringList StandIn::RecordedArguments(const QString& DestFile)
{
    QFile file(DestFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing destination file gives an empty list, and SkipEmptyParts drops the blank after the
    // final newline.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
