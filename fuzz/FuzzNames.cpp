// The rules that turn a URL from the network into a file name and make names
// and folder paths safe. The first byte picks how the rest becomes text:
// Latin-1, as the detector reads packets, or UTF-8, which reaches every
// character a name typed or pasted may hold. Each rule's promise is checked on its result.

#include "Promise.h"

#include "download/ProposedName.h"
#include "download/StringOperation.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

using namespace StringOperation;

// True as soon as any one of the given characters appears anywhere in the text; an empty set of
// characters gives false.
bool holdsAny(const QString& text, QStringView characters)
{
    for (const QChar c : characters) {
        if (text.contains(c))
            return true;
    }
    return false;
}

// Other_Control is the category of CR, LF, NUL and the other C0 and C1 control characters, so any
// one of them anywhere makes this true.
bool holdsControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// The folder set leaves out ':' and '/', because a folder path must keep its '/' separators and
// SafeFolderPath's result has to end in one.
const QString fileNameForbidden = QString(QChar(0xFF1A)) + QStringLiteral(":/*?<>|");
const QString folderForbidden = QString(QChar(0xFF1A)) + QStringLiteral("*?<>|");

// The lowest bit of byte 0 picks the decoding (0x02 gives Latin-1, 0x03 gives UTF-8) and only the
// bytes after it become text; size must be at least 1, and a single byte gives empty text.
QString textOf(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    return (data[0] & 1) == 0 ? QString::fromLatin1(bytes, length) : QString::fromUtf8(bytes, length);
}

// Equal lengths mean each forbidden character was replaced one for one, with nothing dropped or
// doubled.
void checkSafeNames(const QString& text)
{
    const QString name = SafeFileName(text);
    Promise(name.size() == text.size() && !holdsAny(name, fileNameForbidden),
            "SafeFileName replaces each forbidden character by one other");
    const QString path = SafeFolderPath(text);
    Promise(path.endsWith(QLatin1Char('/')) && !holdsAny(path, folderForbidden),
            "SafeFolderPath ends in / and holds no forbidden character");
}

// The stem must be a prefix with no dot, and the extension a dot-free suffix of the lower-cased
// text.
void checkParts(const QString& text)
{
    const QString stem = FileStem(text);
    Promise(!stem.contains(QLatin1Char('.')) && text.startsWith(stem), "FileStem is the text before the first dot");
    const QString extension = FileExtension(text);
    Promise(!extension.contains(QLatin1Char('.')) && text.toLower().endsWith(extension),
            "FileExtension is the lower-cased text after the last dot");
}

void checkProposedName(const QString& url)
{
    const QString fromUrl = FileNameFromURL(url);
    Promise(!holdsAny(fromUrl, fileNameForbidden), "FileNameFromURL gives a safe name");
    // A fixed clock of 15:30:45 makes the time-based fallback name predictable, so the last
    // promise can name it exactly.
    const ProposedName proposed = ProposedName::ForUrl(url, QTime(15, 30, 45));
    const QString name = proposed.FileName();
    Promise(!holdsAny(name, fileNameForbidden) && !holdsControl(name),
            "a proposed name holds no separator, forbidden or control character");
    Promise(!proposed.extension.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."),
            "a proposed name has an extension and names no folder");
    // When the URL yields no file name, the proposed name must be exactly the fixed time followed
    // by ".flv".
    Promise(!fromUrl.isEmpty() || name == QLatin1String("153045.flv"), "a URL without a media file gets the time");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Empty input returns here, before textOf reads data[0].
    if (size == 0)
        return 0;
    const QString text = textOf(data, size);
    checkSafeNames(text);
    checkParts(text);
    checkProposedName(text);
    Promise(!holdsControl(ProposedName::SafeName(text)), "SafeName leaves no control character");
    return 0;
}
