/*
 * Builds the caption font from a list of fallback families, with a size in pixels, the given
 * weight and full hinting.
 */
#include "ui/skin/SkinFont.h"

#include <QStringList>

QFont SkinFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}
