#include "ui/header/HeaderTextFit.h"

#include <gtest/gtest.h>

namespace {

// Every character 10 pixels wide, except "i" at 3: "..." is 30 wide.
int Width(const QString& text)
{
    int width = 0;
    for (const QChar character : text)
        width += character == QLatin1Char('i') ? 3 : 10;
    return width;
}

TEST(HeaderTextFit, KeepsWhatFitsCutsTheRestBehindDotsAndDropsWhatCannotShowOneCharacter)
{
    struct Case {
        QString text;
        int room;
        QString shown;
    };
    const QString status = QStringLiteral("Status") + QString(40, QLatin1Char(' '));
    const Case cases[] {
        {QStringLiteral("Name"), 100, QStringLiteral("Name")},
        {QStringLiteral("Name"), 40, QStringLiteral("Name")}, // exactly as wide as the room
        {QStringLiteral("Name"), 39, QString()}, // one pixel too wide, and "N..." is 40
        {QStringLiteral("Names"), 49, QStringLiteral("N...")},
        {QStringLiteral("Namesake"), 50, QStringLiteral("Na...")}, // text and dots exactly fill the room
        {QStringLiteral("Names"), 41, QStringLiteral("N...")},
        {QStringLiteral("Names"), 40, QStringLiteral("N...")},
        {QStringLiteral("Names"), 39, QString()}, // one character and the dots do not fit
        {QStringLiteral("X"), 9, QString()},      // a single character too wide
        {QStringLiteral("X"), 10, QStringLiteral("X")},
        {status, 80, QStringLiteral("Statu...")}, // trailing blanks count, and go first
        {status, 100, QStringLiteral("Status ...")},
        {QStringLiteral("iiiiiiiiWW"), 40, QStringLiteral("iii...")}, // narrow letters: more of them stay
        {QStringLiteral("Path"), 3, QString()},
        {QString(), -4, QString()},
        {QStringLiteral("URL"), -4, QString()},
    };
    for (const Case& test : cases)
        EXPECT_EQ(FitHeaderText(test.text, test.room, Width), test.shown)
            << '"' << test.text.toStdString() << "\" in " << test.room;
}

} // namespace
