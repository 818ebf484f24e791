/*
 * Runs one conversion at a time on its AVC job. ConvertFLV sets busy_, looks up the preset by
 * name, applies it, derives the target file and starts the job with Timer1 as its polling timer.
 * The job's Converting, Complete and ErrorEvent come back as Progress or Status, and each end goes
 * through EndRequest. busy_ stays set from the start until EndRequest, so a request made meanwhile
 * is dropped.
 */
#include "convert/AVCCTL.h"

#include "convert/ConversionPresets.h"
#include "download/StringOperation.h"

#include <QPointer>

AVCCTL::AVCCTL(QObject* parent)
    : QObject(parent)
    , formatList_(ConversionPresets::FormatList())
{
    connect(&Job, &AVC::Converting, this, &AVCCTL::Job_Converting);
    connect(&Job, &AVC::Complete, this, &AVCCTL::Job_Complete);
    connect(&Job, &AVC::ErrorEvent, this, &AVCCTL::Job_ErrorEvent);
}

void AVCCTL::setApplicationDirectory(const QString& Directory)
{
    Job.setApplicationDirectory(Directory);
}

void AVCCTL::InitialParam(ListControl& AllConvertType, bool IsAudio)
{
    AllConvertType.Clear();
    for (const QString& entry : IsAudio ? ConversionPresets::AudioFormatList() : formatList_)
        AllConvertType.AddItem(entry);
}

void AVCCTL::ConvertFLV(const QString& FormatType, const QString& SourceFileName, const QString& OutputDirectory)
{
    if (busy_)
        return;
    busy_ = true;
    // A handler of any event may delete the control.
    const QPointer<AVCCTL> self(this);
    // Progress(0, 1) announces the start before the format is even looked up.
    emit Progress(0, 1);
    if (!self)
        return;

    const ConversionPreset* preset = ConversionPresets::Find(FormatType);
    if (preset == nullptr) {
        emit NotSupported(QStringLiteral("Not Supported"),
                          QStringLiteral("Error: ") + FormatType + QStringLiteral(" is not defined."));
        // busy_ is cleared only if the control survived the handler. An unknown format ends the
        // request without a Status.
        if (self)
            busy_ = false;
        return;
    }
    preset->ApplyTo(Job);

    const QString sourceName = SourceFileName.section(QLatin1Char('/'), -1);
    // The target keeps the source's stem, adds "C" and the preset's extension.
    targetFileName_ =
        StringOperation::FileStem(sourceName) + QLatin1Char('C') + QString::fromLatin1(preset->Extension);
    // OutputDirectory is joined without a separator, so it must already end in one.
    targetFile_ = OutputDirectory + targetFileName_;

    Job.SourceFile(SourceFileName);
    Job.DestFile(targetFile_);
    Job.ConvertMedia(true, &Timer1);
}

void AVCCTL::ConvertFLVStop()
{
    Job.CancelConvert();
}

void AVCCTL::Job_Converting(int lDuration, int lProgress)
{
    emit Progress(lDuration, lProgress);
}

void AVCCTL::Job_Complete()
{
    EndRequest(QStringLiteral("Done"));
}

void AVCCTL::Job_ErrorEvent(const QString& ErrorMessage)
{
    EndRequest(ErrorMessage);
}

// Status goes out while the control is still busy: a request made from its
// handler is ignored.
void AVCCTL::EndRequest(const QString& StatusText)
{
    const QPointer<AVCCTL> self(this);
    emit Status(StatusText);
    if (!self)
        return;
    Timer1.stop();
    // Only from here can ConvertFLV accept the next request.
    busy_ = false;
}
