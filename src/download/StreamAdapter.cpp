/*
 * Builds the transcoder's command lines and reads what it prints. Each command line starts with a
 * mode word, then the header options, then the URL and, when fetching, the destination.
 * StreamReport takes output in pieces as it arrives, splits it into lines and sorts each line into
 * a length, a position or an error. Finish must follow the last Feed, so that a final line without
 * a line break still counts.
 */
#include "download/StreamAdapter.h"

#include "convert/AVC.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString AdapterPrefix = AVC::TranscoderName + QStringLiteral(": ");

// An empty field adds nothing. Each option and its value are separate list entries, so a value
// with blanks stays one argument.
QStringList HeaderWords(const RequestHeaders& headers)
{
    QStringList words;
    if (!headers.Referer.isEmpty())
        words << QStringLiteral("--referer") << headers.Referer;
    if (!headers.UserAgent.isEmpty())
        words << QStringLiteral("--user-agent") << headers.UserAgent;
    return words;
}

// "[hls @ 0x55d8a70cfac0] " and the like in front of ffmpeg's messages name
// its internals, nothing a user can act on.
QString WithoutContext(QString line)
{
    // Built once. Anchored at the start, it removes several bracketed prefixes in a row but none
    // later in the line.
    static const QRegularExpression context(QStringLiteral("^(\\[[^\\]]*\\] )+"));
    return line.remove(context);
}

} // namespace

namespace StreamAdapter {

QStringList FetchArguments(const QString& URL, const RequestHeaders& headers, const QString& destination)
{
    return QStringList{QStringLiteral("--stream")} + HeaderWords(headers) + QStringList{URL, destination};
}

QStringList ProbeArguments(const QString& URL, const RequestHeaders& headers)
{
    return QStringList{QStringLiteral("--probe")} + HeaderWords(headers) + QStringList{URL};
}

QString DurationText(double seconds)
{
    // Negative input is clamped to 0 first. For example, 3725.4 rounds to 3725 and reads
    // "Duration: 1:02:05"; the hours are not padded.
    const qint64 whole = std::llround(std::max(0.0, seconds));
    return QStringLiteral("Duration: %1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace StreamAdapter

bool StreamReport::Feed(QByteArrayView bytes)
{
    bool moved = false;
    partial_.append(bytes);
    qsizetype end;
    // A line without its newline stays in partial_ until a later Feed or Finish completes it.
    // trimmed() also drops a trailing carriage return.
    while ((end = partial_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(partial_.first(end)).trimmed();
        partial_.remove(0, end + 1);
        // HandleLine comes first so that every line is handled; with moved first, the || would
        // skip the lines after the first position.
        moved = HandleLine(line) || moved;
    }
    return moved;
}

void StreamReport::Finish()
{
    const QString line = QString::fromUtf8(partial_).trimmed();
    partial_.clear();
    HandleLine(line);
}

int StreamReport::Percent() const
{
    if (duration_ <= 0)
        return 0;
    // For example, time 90 of duration 360 gives 25. A position past the length is held at 100.
    return int(std::clamp(std::lround(100 * time_ / duration_), 0L, 100L));
}

// "Duration: " comes once, with hours, minutes and seconds; "time=" in
// seconds. Only a well-formed position counts.
bool StreamReport::HandleLine(const QString& line)
{
    if (line.isEmpty())
        return false;
    if (line.startsWith(QLatin1String("Duration: "))) {
        // "Duration: 00:05:12.34" gives 0*3600 + 5*60 + 12.34 = 312.34. A malformed or zero length
        // leaves the earlier value.
        const QStringList clock = line.mid(10).split(QLatin1Char(':'));
        bool okHours = false, okMinutes = false, okSeconds = false;
        if (clock.size() == 3) {
            const double seconds = clock[0].toDouble(&okHours) * 3600 + clock[1].toDouble(&okMinutes) * 60
                                   + clock[2].toDouble(&okSeconds);
            if (okHours && okMinutes && okSeconds && seconds > 0)
                duration_ = seconds;
        }
        return false;
    }
    if (line.startsWith(QLatin1String("time="))) {
        bool ok = false;
        const double seconds = line.mid(5).toDouble(&ok);
        // A position below the last one is ignored, so the position never goes back. An equal one
        // still counts as moved.
        if (!ok || seconds < time_)
            return false;
        time_ = seconds;
        return true;
    }
    if (line.startsWith(AdapterPrefix))
        fault_ = line.mid(AdapterPrefix.size());
    else
        lastError_ = WithoutContext(line);
    // A line with the adapter's prefix leaves lastError_ unchanged, so it can fill firstError_
    // only with an earlier error or the empty text.
    if (firstError_.isEmpty())
        firstError_ = lastError_;
    return false;
}

QString StreamReport::Problem() const
{
    if (!fault_.isEmpty())
        return fault_;
    // With no fault and no error line, both are empty and so is the result.
    return firstError_ == lastError_ ? lastError_ : firstError_ + QStringLiteral(" - ") + lastError_;
}
