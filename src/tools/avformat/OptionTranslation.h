#pragma once

#include <string>
#include <vector>

// Rewrites the converter's FFmpeg-style options into ones today's ffmpeg
// accepts: encoders, formats and options it no longer has are replaced by
// their current equivalents; everything else passes unchanged, in order.
// Empty words (from doubled spaces) are dropped.
std::vector<std::string> translateOptions(const std::vector<std::string>& options);
