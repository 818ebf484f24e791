/*
 * Copies a preset's transcoder fields onto a transcoder job, each turned from Latin-1 text into a
 * QString.
 */
#include "convert/ConversionPreset.h"

#include "convert/AVC.h"

// All thirteen fields are passed on, an empty one as empty text; Name and Extension stay with the
// preset, since they name the entry and the extension of the output.
void ConversionPreset::ApplyTo(AVC& Job) const
{
    Job.ForceFormat(QString::fromLatin1(ForceFormat));
    Job.VideoCodec(QString::fromLatin1(VideoCodec));
    Job.VideoSize(QString::fromLatin1(VideoSize));
    Job.VideoFrameRate(QString::fromLatin1(VideoFrameRate));
    Job.VideoAspectRatio(QString::fromLatin1(VideoAspectRatio));
    Job.VideoBitrate(QString::fromLatin1(VideoBitrate));
    Job.GroupOfPictureSize(QString::fromLatin1(GroupOfPictureSize));
    Job.VideoQuantiserScale(QString::fromLatin1(VideoQuantiserScale));
    Job.MaxVideoBitrate(QString::fromLatin1(MaxVideoBitrate));
    Job.AudioCodec(QString::fromLatin1(AudioCodec));
    Job.AudioBitrate(QString::fromLatin1(AudioBitrate));
    Job.AudioSamples(QString::fromLatin1(AudioSamples));
    Job.AudioChannels(QString::fromLatin1(AudioChannels));
}
