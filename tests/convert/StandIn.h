#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary folder holding the stand-in transcoder under the name
// "avformat.dll", with the scripts it plays and the files it writes.
class StandIn {
public:
    StandIn();

    // The folder, to be given to the job as its application directory.
    QString Directory() const { return folder_.path(); }

    // A path in the folder.
    QString Path(const QString& Name) const { return folder_.filePath(Name); }

    // Writes a script (one directive a line) and returns its path, which is
    // what the job is given as its source file.
    QString Script(const QString& Name, const QStringList& Directives) const;

    // The arguments the stand-in was started with, as it recorded them in
    // the destination file.
    static QStringList RecordedArguments(const QString& DestFile);

private:
    QTemporaryDir folder_;
};
