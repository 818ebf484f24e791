#pragma once

#include <QChar>
#include <QString>

// Text that may quote the network (an address, a name, a server's words),
// made safe to write to a terminal.
namespace TerminalText {

// The C0 controls, DEL and the C1 controls U+0080 to U+009F, which the
// Latin-1 bytes 0x80 to 0x9F become: a terminal obeys all of them (U+009B
// opens a control sequence as ESC [ does).
constexpr bool IsControl(char16_t character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

// The text with each control character written as \xHH, the rest as it is.
inline QString Escaped(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        if (IsControl(character.unicode()))
            escaped += QStringLiteral("\\x%1").arg(int(character.unicode()), 2, 16, QLatin1Char('0'));
        else
            escaped += character;
    }
    return escaped;
}

} // namespace TerminalText
