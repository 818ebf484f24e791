/*
 * Tests SetSmallIconFromFile on a window. A PNG written to a temporary folder yields an icon and a
 * return of 1 at index 0. An index past the file's pictures returns 0 with no icon. A missing or
 * empty path returns 0, leaves no icon and is rewritten to the program's own file path.
 */
#include "app/SmallIcon.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class SmallIconTest : public testing::Test {
protected:
    QString WritePicture(const QString& name)
    {
        // A 16 x 16 solid blue picture, enough to count as one icon.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        const QString path = folder_.filePath(name);
        // EXPECT rather than ASSERT, so the path is still returned when saving fails.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QTemporaryDir folder_;
    QWidget window_;
};

TEST_F(SmallIconTest, TheFirstPictureOfAFileBecomesTheWindowsIcon)
{
    // A dot-prefixed name must load like an ordinary one.
    for (const QString& name : {QStringLiteral("icon.png"), QStringLiteral(".hidden.png")}) {
        QString path = WritePicture(name);
        const QString given = path;
        // Clears the icon first so the check sees only this call's result.
        window_.setWindowIcon(QIcon());
        EXPECT_EQ(SetSmallIconFromFile(&window_, path, 0), 1) << name.toStdString();
        EXPECT_FALSE(window_.windowIcon().isNull());
        EXPECT_EQ(path, given) << "an existing file is used as given";
    }
}

TEST_F(SmallIconTest, AnIndexPastTheFilesPicturesLeavesTheWindowWithoutIcon)
{
    QString path = WritePicture(QStringLiteral("icon.png"));
    EXPECT_EQ(SetSmallIconFromFile(&window_, path, 6), 0);
    EXPECT_TRUE(window_.windowIcon().isNull());
}

TEST_F(SmallIconTest, AMissingFileIsReplacedByTheProgramItself)
{
    // Covers both an empty path and a path in the temporary folder that was never written.
    for (const QString& missing : {QString(), folder_.filePath(QStringLiteral("none.ico"))}) {
        QString path = missing;
        EXPECT_EQ(SetSmallIconFromFile(&window_, path, 6), 0);
        EXPECT_EQ(path, QCoreApplication::applicationFilePath());
        EXPECT_TRUE(window_.windowIcon().isNull());
    }
}

} // namespace
