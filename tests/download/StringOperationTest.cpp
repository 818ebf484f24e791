/*
 * Checks the file-name helpers in StringOperation and ProposedName against fixed inputs. The
 * helpers decide which characters SafeFileName and SafeFolderPath turn into underscores, which
 * URLs FileNameFromURL turns into a file name, and how FileStem and FileExtension split a name.
 * The proposal tests check that a URL carrying control characters still gives a non-empty name
 * with no control character and no '/'.
 */
#include "download/ProposedName.h"
#include "download/StringOperation.h"

#include <gtest/gtest.h>

namespace {

using namespace StringOperation;

// The full-width colon U+FF1A. Every case below expects it replaced just as the ASCII colon, even
// in folder paths, where the ASCII colon is kept.
const QString fullWidthColon = QString(QChar(0xFF1A));

TEST(SafeFileName, ReplacesEachForbiddenCharacter)
{
    // Eight forbidden characters (: / * ? < > |, and the full-width colon) each become one
    // underscore, so the name keeps its length.
    EXPECT_EQ(SafeFileName(QStringLiteral("a:b/c*d?e<f>g|h") + fullWidthColon + QStringLiteral("i")),
              QStringLiteral("a_b_c_d_e_f_g_h_i"));
    // Backslash, double quotes, a percent escape, spaces and underscores are not forbidden and
    // pass through unchanged.
    EXPECT_EQ(SafeFileName(QStringLiteral("back\\slash \"quoted\" %20 _x.flv")),
              QStringLiteral("back\\slash \"quoted\" %20 _x.flv"));
}

TEST(SafeFolderPath, KeepsSeparatorsAndColonsAndEndsInASeparator)
{
    // Folder paths keep '/' and the ASCII colon but replace the other forbidden characters. A
    // missing trailing '/' is added once, and an empty path becomes "/".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/home/u/Videos"), QStringLiteral("/home/u/Videos/")},
        {QStringLiteral("/d/a*b?"), QStringLiteral("/d/a_b_/")},
        {QStringLiteral("/down/"), QStringLiteral("/down/")},
        {QStringLiteral("/e/x:y") + fullWidthColon + QStringLiteral("z<|>"), QStringLiteral("/e/x:y_z___/")},
        {QString(), QStringLiteral("/")},
    };
    for (const auto& [path, safe] : cases)
        EXPECT_EQ(SafeFolderPath(path), safe) << path.toStdString();
}

// The proposed name: the stem of the last 15 characters of the URL's file name,
// and the extension of the whole file name.
struct NameCase {
    const char* url;
    const char* fileName;
    // Expected FileStem of only the last 15 characters of fileName, not of the whole name.
    const char* stem;
    // Expected FileExtension of the whole fileName, which comes out lowercased.
    const char* extension;
};

TEST(FileNameFromURL, ProposedNamesFromUrls)
{
    // Worked case: "My Holiday Movie Part 2.FLV" has 27 characters, so right(15) is "ovie Part
    // 2.FLV", its stem is "ovie Part 2", and "FLV" lowercases to "flv". For "get_file=a_b_c.mp3"
    // (18 characters), right(15) is "_file=a_b_c.mp3". A name with no dot, like "play_type=iflv",
    // has an empty stem and is all extension.
    const NameCase cases[] = {
        {"http://h/videos/clip01.flv", "clip01.flv", "clip01", "flv"},
        {"http://h/get?file=a:b*c.mp3", "get_file=a_b_c.mp3", "_file=a_b_c", "mp3"},
        {"http://h/media/My Holiday Movie Part 2.FLV", "My Holiday Movie Part 2.FLV", "ovie Part 2", "flv"},
        {"http://h/a/b/Song.Title.Mp3", "Song.Title.Mp3", "Song", "mp3"},
        {"http://h/s/stream.rmvb", "stream.rmvb", "stream", "rmvb"},
        {"http://h/play?type=iflv", "play_type=iflv", "", "play_type=iflv"},
        {"http://h/r/a%20b.rm", "a%20b.rm", "a%20b", "rm"},
        {"clip.wmv", "clip.wmv", "clip", "wmv"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.url);
        // Only the part after the last '/' is kept, with '?', ':' and '*' replaced, while "%20" is
        // left undecoded.
        const QString name = FileNameFromURL(QString::fromUtf8(c.url));
        EXPECT_EQ(name, QString::fromUtf8(c.fileName));
        EXPECT_EQ(FileStem(name.right(15)), QString::fromUtf8(c.stem));
        EXPECT_EQ(FileExtension(name), QString::fromUtf8(c.extension));
    }
}

// A URL's name may carry control characters (decoded escapes, a line
// break): the proposal holds none, nor a folder separator, whoever asks.
TEST(ProposedName, HoldsNoControlCharacterNorSeparator)
{
    // Escape, line feed, carriage return, NUL and DEL all fall in QChar::Other_Control.
    const QString hostile[] = {
        QStringLiteral("http://h/a") + QChar(0x1B) + QStringLiteral("[2Jb.flv"),
        QStringLiteral("http://h/line") + QChar(0x0A) + QStringLiteral("break") + QChar(0x0D) + QStringLiteral(".mp3"),
        QStringLiteral("http://h/nul") + QChar(0x00) + QStringLiteral("x.fl") + QChar(0x7F) + QStringLiteral(".flv"),
    };
    for (const QString& url : hostile) {
        const ProposedName name = ProposedName::ForUrl(url, QTime(15, 30, 45));
        // The cleaned name may shrink but never to nothing: the stem and the extension are not
        // both empty.
        EXPECT_FALSE(name.stem.isEmpty() && name.extension.isEmpty());
        for (const QChar c : name.FileName()) {
            EXPECT_NE(c.category(), QChar::Other_Control) << url.toStdString();
            EXPECT_NE(c, QLatin1Char('/')) << url.toStdString();
        }
    }
    // Each slash, NUL and tab becomes its own underscore while dots stay. "../a/b", NUL, tab, "c"
    // becomes ".._a_b__c", which has no separator left to leave a folder by.
    EXPECT_EQ(ProposedName::SafeName(QStringLiteral("../a/b") + QChar(0x00) + QChar(0x09) + QStringLiteral("c")),
              QStringLiteral(".._a_b__c"));
}

TEST(FileNameFromURL, NothingUnlessTheUrlEndsInAMediaExtension)
{
    // A query, a fragment, a trailing slash, an extension outside the accepted ones (html, mpg,
    // rmv) and the empty string each give an empty name.
    for (const char* url : {"http://h/x/v.flv?start=0", "http://h/v.flv#t=1", "http://h/page.html",
                            "http://h/a.mp4/", "http://h/a.mpg", "", "http://h/a.rmv"}) {
        EXPECT_EQ(FileNameFromURL(QString::fromUtf8(url)), QString()) << url;
    }
}

TEST(FileNameParts, StemBeforeTheFirstDotExtensionAfterTheLast)
{
    // The extension is lowercased. A name with no dot is all extension, a leading dot leaves the
    // stem empty, a trailing dot leaves the extension empty, and an empty name gives both empty.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"a.b.c", "a", "c"},
        {"NoDot", "", "nodot"},
        {".hidden", "", "hidden"},
        {"trailing.", "trailing", ""},
        {"", "", ""},
    };
    for (const auto& [name, stem, extension] : cases) {
        EXPECT_EQ(FileStem(QString::fromUtf8(name)), QString::fromUtf8(stem)) << name;
        EXPECT_EQ(FileExtension(QString::fromUtf8(name)), QString::fromUtf8(extension)) << name;
    }
}

} // namespace
