#pragma once

#include <QString>
#include <QTime>

// The file name offered for a detected URL: the stem of the last 15
// characters of the URL's file name and the extension of the whole name, or
// the time of day (153045) and "flv" when the URL names no media file. The
// window and strandle-scan both name their downloads this way.
struct ProposedName {
    QString stem;
    QString extension;

    static ProposedName ForUrl(const QString& url, const QTime& now);

    // A name from the network or the keyboard as a file of the save folder
    // may be called: no folder separator nor any other character a file name
    // must not hold, and no control character (a line break in a name breaks
    // every list that shows it).
    static QString SafeName(const QString& name);

    // stem + "." + extension.
    QString FileName() const;
};
