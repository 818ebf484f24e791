/*
 * Adds the listed face files as application fonts once, and only when no Tahoma family is
 * installed.
 */
#include "app/TahomaFace.h"

#include <QFontDatabase>
#include <QString>

namespace {

const QString Family = QStringLiteral("Tahoma");
const char* const WineFaces[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

} // namespace

void UseTahoma()
{
    static bool done = false;
    if (done)
        return;
    // Marked before the check, so no later call ever retries.
    done = true;
    if (QFontDatabase::hasFamily(Family))
        return;
    for (const char* face : WineFaces)
        QFontDatabase::addApplicationFont(QString::fromLatin1(face));
}
