#pragma once

#include <QString>
#include <QTime>

// The file name offered for a detected URL: the stem of the last 15
// characters of the URL's file name and the extension of the whole name, or
// the time of day (153045) and "flv" when the URL names no media file.
struct ProposedName {
    QString stem;
    QString extension;

    static ProposedName ForUrl(const QString& url, const QTime& now);

    // stem + "." + extension.
    QString FileName() const;
};
