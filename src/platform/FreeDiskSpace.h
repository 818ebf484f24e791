#pragma once

#include <QString>

// Free space, in gigabytes (bytes / 1024^3), that the user may fill on the
// file system holding path. A path whose last folders do not exist yet (a
// save folder still to be made) is measured on its nearest existing
// ancestor; a relative path is taken from the current folder. 0 for an empty
// path or a file system that cannot be asked.
double GetFreeDiskSpaceGB(const QString& path);
