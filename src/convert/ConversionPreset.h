#pragma once

class AVC;

// One entry of the converter's format list: its name, the extension of the
// files it makes and the transcoder fields it sets ("" leaves a field
// empty). A separator line has no extension and sets nothing.
struct ConversionPreset {
    const char* Name = "";
    const char* Extension = "";
    const char* ForceFormat = "";
    const char* VideoCodec = "";
    const char* VideoSize = "";
    const char* VideoFrameRate = "";
    const char* VideoAspectRatio = "";
    const char* VideoBitrate = "";
    const char* GroupOfPictureSize = "";
    const char* VideoQuantiserScale = "";
    const char* MaxVideoBitrate = "";
    const char* AudioCodec = "";
    const char* AudioBitrate = "";
    const char* AudioSamples = "";
    const char* AudioChannels = "";

    bool IsSeparator() const { return *Extension == '\0'; }
    void ApplyTo(AVC& Job) const;
};
