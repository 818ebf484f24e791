#pragma once

#include <QString>
#include <QUrl>

// Opens a document or a web address with the desktop's default program for
// it (the browser for a web page, the player for a media file). Nothing is
// ever run through a shell, and failures are not reported.
void ShellOpen(const QString& target);

// What ShellOpen hands to the desktop: an http or https address as it is, a
// file: URL as it is, and anything else as the path of a local file (a
// relative one from the current folder), so that a file name can never be
// taken for an address of another kind.
QUrl ShellOpenUrl(const QString& target);
