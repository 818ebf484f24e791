#pragma once

#include "convert/AVC.h"
#include "convert/ListControl.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// The converter control: turns a format name of its list into transcoder
// settings and an output name, runs one transcoder job at a time and relays
// the job's events as Progress and Status. It has no face of its own: a
// format name it does not know is reported as NotSupported, which a window
// shows as a warning box and a command-line tool prints.
class AVCCTL : public QObject {
    Q_OBJECT

public:
    explicit AVCCTL(QObject* parent = nullptr);

    // The folder the transcoder is looked up in; the program's own folder unless set.
    void setApplicationDirectory(const QString& Directory);

    // The 25 entries of the format list, separators included.
    const QStringList& FormatList() const { return formatList_; }

    // Fills a host's list with the four audio entries, or with the whole list.
    void InitialParam(ListControl& AllConvertType, bool IsAudio);

    // Converts SourceFileName into OutputDirectory (joined as given: it ends
    // in "/") with the preset named FormatType. Ignored while a conversion runs.
    void ConvertFLV(const QString& FormatType, const QString& SourceFileName, const QString& OutputDirectory);

    // Ends the running conversion; it then reports "Done" like any other end.
    void ConvertFLVStop();

    // The output of the latest accepted request: its full path and its name.
    const QString& TargetFile() const { return targetFile_; }
    const QString& TargetFileName() const { return targetFileName_; }

    // How the latest job's transcoder ended (see AVC): readable from Status
    // on, so that a host can tell a good conversion from a failed one.
    int ExitCode() const { return Job.ExitCode(); }
    bool Crashed() const { return Job.Crashed(); }

signals:
    void Progress(int GrossTime, int CurrentTime);
    void Status(const QString& StatusText);
    void NotSupported(const QString& Title, const QString& Text);

private:
    void Job_Converting(int lDuration, int lProgress);
    void Job_Complete();
    void Job_ErrorEvent(const QString& ErrorMessage);
    void EndRequest(const QString& StatusText);

    // The timer outlives the job that borrows it.
    QTimer Timer1;
    AVC Job;
    QStringList formatList_;
    bool busy_ = false;
    QString targetFile_;
    QString targetFileName_;
};
