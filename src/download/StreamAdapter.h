#pragma once

#include "platform/RequestHeaders.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// How the program has the transcoder (avformat.dll) read a stream: its
// command lines, and what its output tells. The Cookie is never on a command
// line, where every user of the machine could read it: a stream is fetched
// with the Referer and the User-Agent only.
namespace StreamAdapter {

// Fetches the stream at URL and remuxes it into the file destination.
QStringList FetchArguments(const QString& URL, const RequestHeaders& headers, const QString& destination);
// Learns the stream's length only.
QStringList ProbeArguments(const QString& URL, const RequestHeaders& headers);

// "Duration: 0:05:12": a length in seconds as the offer shows it.
QString DurationText(double seconds);

} // namespace StreamAdapter

// Reads the transcoder's output as it comes, line by line: the input's
// length ("Duration: HH:MM:SS.cc"), the position copied so far ("time=S.cc")
// and, in any other line, why it failed: its own last word ("avformat.dll:
// ...") wins over ffmpeg's error lines, of which the first (often the
// cause, such as a certificate that failed verification) and the last (what
// gave up) are kept.
class StreamReport {
public:
    // True when the bytes brought a new position.
    bool Feed(QByteArrayView bytes);
    void Finish();

    // Seconds; 0 while unknown (a live stream has none).
    double Duration() const { return duration_; }
    double Time() const { return time_; }
    // Percent of the length copied, 0 to 100; 0 while the length is unknown.
    int Percent() const;
    // The reason in words, empty when nothing was said.
    QString Problem() const;

private:
    bool HandleLine(const QString& line);

    QByteArray partial_;
    double duration_ = 0;
    double time_ = 0;
    QString fault_;
    QString firstError_;
    QString lastError_;
};
