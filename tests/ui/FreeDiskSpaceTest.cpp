/*
 * Tests GetFreeDiskSpaceGB against QStorageInfo: paths that do not exist yet, a second mounted
 * file system, a relative path and an empty path. Free space is compared within a tolerance, since
 * other programs write while the tests run.
 */
#include "platform/FreeDiskSpace.h"

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// A gigabyte here is 2 to the 30th power bytes, the unit the compared values are expressed in.
constexpr double Gigabyte = 1024.0 * 1024.0 * 1024.0;

double AvailableGB(const QString& existing)
{
    return static_cast<double>(QStorageInfo(existing).bytesAvailable()) / Gigabyte;
}

// Free space moves while other programs write; a few hundred megabytes either
// way is the same file system.
void ExpectSameSpace(double measured, double expected)
{
    // The tolerance is a quarter gigabyte plus 1 percent, so an expected 100 GB allows 98.75 to
    // 101.25.
    EXPECT_NEAR(measured, expected, 0.25 + expected * 0.01);
}

// A mounted file system, other than the one of the temporary folder, whose
// free space differs clearly from it.
std::optional<QStorageInfo> OtherFileSystem(double besides)
{
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Volumes that are invalid, not ready or whose root folder is missing cannot be measured,
        // so they are skipped.
        if (!volume.isValid() || !volume.isReady() || !QDir(volume.rootPath()).exists())
            continue;
        // Only a volume more than 2 GB away qualifies, so a result matching the temporary folder's
        // file system cannot pass by chance.
        if (std::abs(static_cast<double>(volume.bytesAvailable()) / Gigabyte - besides) > 2.0)
            return volume;
    }
    return std::nullopt;
}

TEST(FreeDiskSpace, FoldersNotYetMadeAreMeasuredOnTheirNearestExistingAncestor)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const double expected = AvailableGB(folder.path());
    ASSERT_GT(expected, 0);
    ExpectSameSpace(GetFreeDiskSpaceGB(folder.path()), expected);
    ExpectSameSpace(GetFreeDiskSpaceGB(folder.filePath(QStringLiteral("Download/new folder/clip.flv"))), expected);
}

TEST(FreeDiskSpace, EachFileSystemIsMeasuredOnItsOwn)
{
    QTemporaryDir folder;
    const std::optional<QStorageInfo> other = OtherFileSystem(AvailableGB(folder.path()));
    if (!other)
        GTEST_SKIP() << "no second file system with a clearly different free space is mounted";
    // The folder under the other root does not exist, so the result must come from that root's
    // file system.
    const QString below = QDir(other->rootPath()).filePath(QStringLiteral("strandle-no-such-folder/clip.flv"));
    ExpectSameSpace(GetFreeDiskSpaceGB(below), AvailableGB(other->rootPath()));
}

TEST(FreeDiskSpace, ARelativePathIsTakenFromTheCurrentFolderAndAnEmptyOneIsNothing)
{
    ExpectSameSpace(GetFreeDiskSpaceGB(QStringLiteral("no such folder/clip.flv")), AvailableGB(QDir::currentPath()));
    // An empty path must give exactly 0.
    EXPECT_EQ(GetFreeDiskSpaceGB(QString()), 0.0);
}

} // namespace
