#include "UrlPrinter.h"

#include "platform/TerminalText.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

UrlPrinter::UrlPrinter(FILE* out, bool json)
    : out_(out)
    , json_(json)
{
}

void UrlPrinter::Print(const DetectionPipeline::Detection& detection)
{
    if (!json_) {
        std::fputs((TerminalText::Escaped(detection.url) + QLatin1Char('\n')).toUtf8().constData(), out_);
        return;
    }
    const cPacket& packet = detection.packet;
    std::string line = "{\"time\":\"" + IsoTime(detection.time) + "\"";
    line += ",\"source\":" + JsonString(packet.SourceAddress());
    line += ",\"source_port\":" + std::to_string(packet.SourcePort());
    line += ",\"destination\":" + JsonString(packet.DestAddress());
    line += ",\"destination_port\":" + std::to_string(packet.DestPort());
    line += ",\"url\":" + JsonString(detection.url) + "}\n";
    std::fputs(line.c_str(), out_);
}

// The controls a terminal obeys are escaped too, not only those JSON
// requires: the text means the same, and a line shown as it is stays inert.
std::string UrlPrinter::JsonString(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar character : text) {
        if (character == QLatin1Char('"') || character == QLatin1Char('\\'))
            quoted += QLatin1Char('\\') + character;
        else if (TerminalText::IsControl(character.unicode()))
            quoted += QStringLiteral("\\u%1").arg(int(character.unicode()), 4, 16, QLatin1Char('0'));
        else
            quoted += character;
    }
    return (quoted + QLatin1Char('"')).toStdString();
}

// A capture file may hold any numbers here. An ISO 8601 text has four-digit
// years, so the range ends at 0001 and 9999.
std::string UrlPrinter::IsoTime(timeval time)
{
    constexpr int64_t microsecondsPerSecond = 1'000'000;
    constexpr int64_t firstSecond = -62'135'596'800; // 0001-01-01T00:00:00Z
    constexpr int64_t lastSecond = 253'402'300'799; // 9999-12-31T23:59:59Z
    int64_t carry = int64_t(time.tv_usec) / microsecondsPerSecond;
    int64_t microseconds = int64_t(time.tv_usec) % microsecondsPerSecond;
    if (microseconds < 0) {
        microseconds += microsecondsPerSecond;
        --carry;
    }
    // Compared before adding, so that no sum overflows.
    int64_t seconds = int64_t(time.tv_sec);
    if (seconds > lastSecond - carry) {
        seconds = lastSecond;
        microseconds = microsecondsPerSecond - 1;
    } else if (seconds < firstSecond - carry) {
        seconds = firstSecond;
        microseconds = 0;
    } else {
        seconds += carry;
    }

    tm utc {};
    const time_t whole = seconds;
    gmtime_r(&whole, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(microseconds));
    return text;
}
