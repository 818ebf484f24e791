#pragma once

#include <QString>

// Where the program lives and where it saves by default. Folders end in "/".
namespace AppPaths {

// The folder of the running program.
QString AppPath();

// appPath + "Download" when that folder exists and is writable or can be made
// there (a build tree or a portable copy); otherwise, for an installed copy
// whose folder is not writable, the user's download folder + "/Strandle".
// Nothing is created.
QString DefaultSaveFolder(const QString& appPath);

} // namespace AppPaths
