#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

// How the transcoder job reads the transcoder's output. The output is
// examined in chunks of at most ChunkSize bytes, each on its own: a report cut
// by the end of a chunk counts only with the part inside the chunk.
namespace TranscoderOutput {

inline constexpr qsizetype ChunkSize = 128;

// The bytes of one chunk as text (one character per byte), NUL characters removed.
QString ChunkText(QByteArrayView Chunk);

// The input's duration in whole seconds from the eight characters after the
// chunk's first "Duration: " (hours:minutes:seconds); 0 when the chunk has
// none or they do not split into three parts.
int32_t Duration(const QString& Chunk);

// The position in seconds from the eight characters after the chunk's first
// "time="; 0 when the chunk has none or they do not start with a number.
double Time(const QString& Chunk);

// The decimal number the text starts with (an optional sign, digits and one
// decimal point); 0 when it does not start with one.
double LeadingNumber(QStringView Text);

// Seconds rounded to the nearest whole second (halves away from zero),
// held within the 32-bit range.
int32_t WholeSeconds(double Seconds);

} // namespace TranscoderOutput
