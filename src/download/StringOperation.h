#pragma once

#include <QString>

// Pure text rules that turn a detected URL into a proposed file name and make
// names and folder paths usable on the file system. "/" is the folder separator.
namespace StringOperation {

// Replaces the characters a file name must not hold (including "/") by "_".
QString SafeFileName(const QString& name);

// Replaces the characters a folder path must not hold by "_" and makes the
// path end in "/". Keeps "/" and ":".
QString SafeFolderPath(const QString& path);

// The safe file name the URL ends in, or the empty text unless the URL ends
// in a known media extension.
QString FileNameFromURL(const QString& url);

// The text after the last ".", lower-cased; the whole name lower-cased without a ".".
QString FileExtension(const QString& name);

// The text before the first "."; empty without a ".".
QString FileStem(const QString& name);

} // namespace StringOperation
