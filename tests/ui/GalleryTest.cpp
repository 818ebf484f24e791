/*
 * Runs the strandle-gallery program as a child process and checks its output: a PNG sheet of
 * GallerySheetSize times the scale factor holding many colours, drawn offscreen at scales 1 and 2
 * and, when xvfb-run exists, under X. RunGallery starts the program in the environment Platform
 * builds and returns its exit code and standard error, and ExpectSheet then reads the file. Wrong
 * argument lists and an output in a folder that does not exist must end with a non-zero code.
 */
#include "GallerySheet.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The folder comes from the STRANDLE_BIN_DIR macro, joined to the file name by literal
// concatenation at compile time.
const QString Gallery = QStringLiteral(STRANDLE_BIN_DIR "/strandle-gallery");

struct GalleryRun {
    int exitCode = -1;
    QString err;
};

GalleryRun RunGallery(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // EXPECT rather than ASSERT, since gtest's fatal assertions only compile in functions
    // returning void; a hung or crashed run is reported, and its code and error text still come
    // back.
    EXPECT_TRUE(process.waitForFinished(120000)) << "the gallery did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

QProcessEnvironment Platform(const QString& platform, const QString& scale = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Removed first so a scale factor set in the runner's own environment cannot change the
    // sheet's size; an empty scale leaves it unset.
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    if (!scale.isEmpty())
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    return environment;
}

// The sheet has the expected size and shows a great many colours: the skin's
// pictures, not an empty page.
void ExpectSheet(const QString& path, int ratio)
{
    const QImage sheet(path);
    ASSERT_FALSE(sheet.isNull()) << "no PNG written at " << path.toStdString();
    EXPECT_EQ(sheet.size(), GallerySheetSize * ratio);
    QSet<QRgb> colours;
    // Every third pixel in both directions, a ninth of the sheet, is enough to count distinct
    // colours.
    for (int y = 0; y < sheet.height(); y += 3)
        for (int x = 0; x < sheet.width(); x += 3)
            colours.insert(sheet.pixel(x, y));
    EXPECT_GT(colours.size(), 500) << "the sheet looks blank";
}

TEST(Gallery, RendersTheSheetOnTheOffscreenPlatform)
{
    QTemporaryDir folder;
    // Each ratio is both the QT_SCALE_FACTOR given to the program and the factor the expected
    // sheet size is multiplied by.
    for (const int ratio : {1, 2}) {
        const QString out = folder.filePath(QStringLiteral("sheet-%1x.png").arg(ratio));
        const GalleryRun run = RunGallery(Gallery, {out}, Platform(QStringLiteral("offscreen"), QString::number(ratio)));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        ExpectSheet(out, ratio);
    }
}

TEST(Gallery, RendersTheSheetUnderX)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("sheet-x.png"));
    // -a lets xvfb-run pick a free display number and -s passes the server one 1600x1200 screen of
    // 24-bit colour; the gallery and its output path follow as the command to run.
    const GalleryRun run = RunGallery(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1200x24"), Gallery, out},
                               Platform(QStringLiteral("xcb")));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ExpectSheet(out, 1);
}

TEST(Gallery, RefusesAMissingOrUnwritableOutput)
{
    struct Case {
        QStringList arguments;
        int exitCode;
    };
    // No path, --help or two paths must give 2; one path in a folder that does not exist must give
    // 1, and every case must write to standard error.
    const Case cases[] {
        {{}, 2},
        {{QStringLiteral("--help")}, 2},
        {{QStringLiteral("a.png"), QStringLiteral("b.png")}, 2},
        {{QStringLiteral("/nonexistent-folder/sheet.png")}, 1},
    };
    for (const Case& test : cases) {
        const GalleryRun run = RunGallery(Gallery, test.arguments, Platform(QStringLiteral("offscreen")));
        EXPECT_EQ(run.exitCode, test.exitCode) << test.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}

} // namespace
