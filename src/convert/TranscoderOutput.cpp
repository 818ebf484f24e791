/*
 * Pulls the input's duration and the current position out of chunks of transcoder text, each read
 * from a fixed eight-character window after its marker and turned into seconds by a lenient number
 * reader.
 */
#include "convert/TranscoderOutput.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace TranscoderOutput {

namespace {

// Both reports are read from at most this many characters after their marker.
constexpr qsizetype ReportWidth = 8;

QStringView AfterMarker(const QString& Chunk, QLatin1StringView Marker)
{
    const qsizetype at = Chunk.indexOf(Marker);
    if (at < 0)
        return {};
    // mid stops at the chunk's end, so a marker near the end yields fewer than eight characters.
    return QStringView(Chunk).mid(at + Marker.size(), ReportWidth);
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString ChunkText(QByteArrayView Chunk)
{
    QString text = QString::fromLatin1(Chunk);
    // NUL characters are dropped so that a marker split by one still matches.
    text.remove(QChar(0));
    return text;
}

int32_t Duration(const QString& Chunk)
{
    const QStringView clock = AfterMarker(Chunk, QLatin1StringView("Duration: "));
    if (clock.isNull())
        return 0;
    const QList<QStringView> parts = clock.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return 0;
    // For "Duration: 01:02:03.45" the window is "01:02:03", giving 1*3600 + 2*60 + 3 = 3723
    // seconds; the fraction lies outside the window.
    return WholeSeconds(LeadingNumber(parts[0]) * 3600 + LeadingNumber(parts[1]) * 60 + LeadingNumber(parts[2]));
}

double Time(const QString& Chunk)
{
    return LeadingNumber(AfterMarker(Chunk, QLatin1StringView("time=")));
}

double LeadingNumber(QStringView Text)
{
    qsizetype end = 0;
    if (end < Text.size() && (Text[end] == QLatin1Char('-') || Text[end] == QLatin1Char('+')))
        ++end;
    bool digits = false;
    bool point = false;
    for (; end < Text.size(); ++end) {
        if (IsDigit(Text[end]))
            digits = true;
        else if (Text[end] == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return 0;
    // Only the accepted prefix is converted, so the window "12.5 bit" gives 12.5 and "1." gives 1.
    return Text.first(end).toString().toDouble();
}

int32_t WholeSeconds(double Seconds)
{
    // Eight characters of "Duration: " can name more hours than 32 bits hold.
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::lround(std::clamp(Seconds, lowest, highest)));
}

} // namespace TranscoderOutput
