/*
 * Holds the converter's 25-entry format table and answers three questions about it: the names in
 * table order, the four audio names at its end, and the preset with a given name. The name lists
 * are built once, on first use, from the table's Latin-1 names and then shared by reference.
 * Lookups scan the table itself, so a preset from Find and a name from FormatList come from the
 * same entry. Separator entries appear in the name list but are never returned by Find.
 */
#include "convert/ConversionPresets.h"

#include <array>

namespace ConversionPresets {

namespace {

// One text serves both separator lines; they are told apart from presets by their empty Extension,
// not by this text, so the name list holds it twice.
constexpr const char* Separator = "----------------------------------------------";

// The format list in its order. The names are matched letter for letter.
constexpr std::array<ConversionPreset, 25> Table{{
    {.Name = "AVI - DivX Video (*.avi)", .Extension = ".avi", .VideoCodec = "mpeg4 -vtag divx",
     .VideoFrameRate = "29.97", .VideoBitrate = "512k",
     .AudioCodec = "libmp3lame", .AudioBitrate = "128k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "AVI - XviD Video (*.avi)", .Extension = ".avi", .VideoCodec = "libxvid",
     .VideoFrameRate = "29.97", .VideoAspectRatio = "16:9", .VideoBitrate = "512k",
     .AudioCodec = "libmp3lame", .AudioBitrate = "128k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "MPEG - MPEG-1 Video (*.mpg)", .Extension = ".mpg", .VideoCodec = "mpeg1video",
     .VideoFrameRate = "25", .VideoBitrate = "512k",
     .AudioCodec = "mp2", .AudioBitrate = "224k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "MPEG - MPEG-2 Video (*.mpg)", .Extension = ".mpg", .VideoCodec = "mpeg2video",
     .VideoFrameRate = "25", .VideoBitrate = "512k",
     .AudioCodec = "mp2", .AudioBitrate = "224k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "WMV - Windows Media Video (*.wmv)", .Extension = ".wmv", .VideoCodec = "wmv2",
     .VideoFrameRate = "29.97", .VideoBitrate = "512k",
     .AudioCodec = "wmav2", .AudioBitrate = "128k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "MOV - QuickTime (*.mov)", .Extension = ".mov",
     .VideoFrameRate = "25", .VideoBitrate = "512k",
     .AudioCodec = "libfaac", .AudioBitrate = "128k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "FLV - Flash Video (*.flv)", .Extension = ".flv", .VideoCodec = "flv",
     .VideoFrameRate = "15", .VideoBitrate = "368k",
     .AudioCodec = "libmp3lame", .AudioBitrate = "96k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "SWF - Shockwave Flash (*.swf)", .Extension = ".swf", .VideoCodec = "flv",
     .VideoFrameRate = "15", .VideoBitrate = "368k",
     .AudioCodec = "libmp3lame", .AudioBitrate = "96k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = Separator},
    {.Name = "Mobile Phone 3GP Video (*.3gp)", .Extension = ".3gp", .VideoCodec = "h263",
     .VideoSize = "176x144", .VideoFrameRate = "15", .VideoBitrate = "256k",
     .AudioCodec = "libamr_nb", .AudioBitrate = "12200", .AudioSamples = "8000", .AudioChannels = "1"},
    {.Name = "Mobile Phone 3G2 Video (*.3g2)", .Extension = ".3g2", .VideoCodec = "mpeg4",
     .VideoSize = "176x144", .VideoFrameRate = "15", .VideoBitrate = "256k",
     .AudioCodec = "libamr_nb", .AudioBitrate = "12200", .AudioSamples = "8000", .AudioChannels = "1"},
    {.Name = "iPhone MPEG-4 video (*.mp4)", .Extension = ".mp4", .VideoCodec = "mpeg4",
     .VideoSize = "480x320", .VideoFrameRate = "25", .VideoAspectRatio = "4:3", .VideoBitrate = "512k",
     .AudioCodec = "libfaac", .AudioBitrate = "80k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "iPod MPEG-4 Video (*.mp4)", .Extension = ".mp4", .VideoCodec = "mpeg4",
     .VideoSize = "320x240", .VideoFrameRate = "25", .VideoAspectRatio = "4:3", .VideoBitrate = "512k",
     .AudioCodec = "libfaac", .AudioBitrate = "80k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "iPod MPEG-4 AVC Video (*.mp4)", .Extension = ".mp4", .VideoCodec = "libx264",
     .VideoSize = "320x240", .VideoFrameRate = "25", .VideoAspectRatio = "4:3", .VideoBitrate = "512k",
     .AudioCodec = "libfaac", .AudioBitrate = "128k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "iPod 5.5G MPEG-4 AVC Video (*.mp4)", .Extension = ".mp4", .VideoCodec = "libx264",
     .VideoSize = "640x480", .VideoFrameRate = "25", .VideoAspectRatio = "4:3", .VideoBitrate = "512k",
     .AudioCodec = "libfaac", .AudioBitrate = "128k", .AudioSamples = "48000", .AudioChannels = "2"},
    {.Name = "PSP MPEG-4 Video (*.mp4)", .Extension = ".mp4", .VideoCodec = "mpeg4",
     .VideoSize = "368x208", .VideoFrameRate = "29.97", .VideoBitrate = "512k",
     .AudioCodec = "libfaac", .AudioBitrate = "96k", .AudioSamples = "48000", .AudioChannels = "2"},
    {.Name = "PSP MPEG-4 AVC Video (*.mp4)", .Extension = ".mp4", .VideoCodec = "libx264",
     .VideoSize = "368x208", .VideoFrameRate = "29.97", .VideoBitrate = "512k", .MaxVideoBitrate = "1500k",
     .AudioCodec = "libfaac", .AudioBitrate = "96k", .AudioSamples = "48000", .AudioChannels = "2"},
    {.Name = "Zune MPEG-4 Video (*.mp4)", .Extension = ".mp4", .VideoCodec = "mpeg4",
     .VideoSize = "320x240", .VideoFrameRate = "25", .VideoBitrate = "512k",
     .AudioCodec = "libfaac", .AudioBitrate = "96k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "Zune MPEG-4 AVC Video(*.mp4)", .Extension = ".mp4", .VideoCodec = "libx264",
     .VideoSize = "320x240", .VideoFrameRate = "25", .VideoBitrate = "512k",
     .GroupOfPictureSize = "250", .VideoQuantiserScale = "25", .MaxVideoBitrate = "1500k",
     .AudioCodec = "libfaac", .AudioBitrate = "128k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "Zune WMV Windows Media Video (*.wmv)", .Extension = ".wmv", .VideoCodec = "wmv2",
     .VideoSize = "320x240", .VideoFrameRate = "25", .VideoBitrate = "512k",
     .AudioCodec = "wmav2", .AudioBitrate = "128k", .AudioSamples = "48000", .AudioChannels = "2"},
    {.Name = Separator},
    {.Name = "MP3 - MPEG Layer-3 Audio (*.mp3)", .Extension = ".mp3", .ForceFormat = "mp3",
     .AudioCodec = "libmp3lame", .AudioBitrate = "128k", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "WAV - Waveform Audio (*.wav)", .Extension = ".wav", .ForceFormat = "wav",
     .AudioCodec = "pcm_s16le", .AudioSamples = "44100", .AudioChannels = "2"},
    {.Name = "AAC - Advanced Audio Coding (*.aac)", .Extension = ".aac", .ForceFormat = "aac",
     .AudioCodec = "libfaac", .AudioBitrate = "128k", .AudioSamples = "48000", .AudioChannels = "2"},
    {.Name = "AC3 - Dolby Digital AC-3 (*.ac3)", .Extension = ".ac3", .ForceFormat = "ac3",
     .AudioCodec = "ac3", .AudioBitrate = "128k", .AudioSamples = "48000", .AudioChannels = "2"},
}};

// The audio entries close the list.
constexpr qsizetype AudioEntries = 4;

// Turns every table entry into its name, separators included, so the result has 25 entries in
// table order: 8 video formats, a separator, 11 device formats, a separator, 4 audio formats.
QStringList Names()
{
    QStringList names;
    for (const ConversionPreset& preset : Table)
        names += QString::fromLatin1(preset.Name);
    return names;
}

} // namespace

// Built on the first call and kept for the program's life; C++ runs the initialisation once even
// when first calls come from several threads, and the returned reference stays valid.
const QStringList& FormatList()
{
    static const QStringList list = Names();
    return list;
}

// The last AudioEntries names of FormatList, here indices 21 to 24: MP3, WAV, AAC and AC3.
const QStringList& AudioFormatList()
{
    // This depends on the audio presets closing the table: an entry added after them, or a fifth
    // audio entry, needs AudioEntries changed to match, and QList::last requires the count not to
    // exceed the list's size.
    static const QStringList list = FormatList().last(AudioEntries);
    return list;
}

// Scans the 25 entries in order and returns the first whose name equals FormatType exactly, with
// case, spaces and punctuation counting; the table's Zune AVC name has no space before "(*.mp4)",
// so a request written with one finds nothing.
const ConversionPreset* Find(const QString& FormatType)
{
    for (const ConversionPreset& preset : Table) {
        // The separator test comes first, so the separator text, though it is in FormatList, never
        // yields a preset; comparing with a QLatin1StringView needs no QString made from the
        // table's name.
        if (!preset.IsSeparator() && FormatType == QLatin1StringView(preset.Name))
            return &preset;
    }
    // Unknown names and separators both give nullptr; a returned pointer points into the constant
    // table and stays valid for the program's life.
    return nullptr;
}

} // namespace ConversionPresets
