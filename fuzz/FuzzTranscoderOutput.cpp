// The transcoder job's reading of what the transcoder writes: the input is
// one tick's output, cut into chunks as the job cuts it, each read for the
// duration and the position.

#include "Promise.h"

#include "convert/TranscoderOutput.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using namespace TranscoderOutput;

void examineChunk(QByteArrayView chunk)
{
    const QString text = ChunkText(chunk);
    Promise(!text.contains(QChar(0)) && text.size() == chunk.size() - chunk.count('\0'),
            "a chunk's text is its bytes without NULs");
    const int32_t duration = Duration(text);
    Promise(duration == 0 || text.contains(QLatin1String("Duration: ")), "a duration comes from a Duration report");
    const double time = Time(text);
    Promise(std::isfinite(time), "a position is a number");
    Promise(time == 0 || text.contains(QLatin1String("time=")), "a position comes from a time= report");
    WholeSeconds(time);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView output(data, qsizetype(size));
    for (qsizetype at = 0; at < output.size(); at += ChunkSize)
        examineChunk(output.sliced(at, std::min(ChunkSize, output.size() - at)));
    // Any text, not only the eight characters after a marker.
    const double number = LeadingNumber(QString::fromLatin1(output));
    Promise(!std::isnan(number), "a leading number is never NaN");
    WholeSeconds(number);
    return 0;
}
