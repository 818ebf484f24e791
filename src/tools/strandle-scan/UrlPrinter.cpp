#include "UrlPrinter.h"

#include <ctime>

UrlPrinter::UrlPrinter(FILE* out, bool json)
    : out_(out)
    , json_(json)
{
}

void UrlPrinter::Print(const DetectionPipeline::Detection& detection)
{
    if (!json_) {
        std::fputs((PlainString(detection.url) + "\n").c_str(), out_);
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

std::string UrlPrinter::JsonString(const QString& text)
{
    std::string quoted = "\"";
    for (const char c : text.toStdString()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string UrlPrinter::PlainString(const QString& text)
{
    std::string plain;
    for (const char c : text.toStdString()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            plain += escape;
        } else {
            plain += c;
        }
    }
    return plain;
}

std::string UrlPrinter::IsoTime(timeval time)
{
    tm utc {};
    const time_t seconds = time.tv_sec;
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%06ldZ", long(time.tv_usec));
    return text;
}
