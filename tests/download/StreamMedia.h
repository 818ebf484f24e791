#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

// Streams as a web server offers them, cut by ffmpeg from a test picture
// with sound (H.264 and AAC): an HLS playlist of MPEG-TS segments, or a
// DASH manifest of fragmented MP4 segments, in the folder given.
namespace StreamMedia {

inline QStringList TestMovie(int seconds)
{
    const QString length = QString::number(seconds);
    return {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=160x120:rate=25:duration=") + length, QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + length, QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-g"),
            QStringLiteral("25"), QStringLiteral("-c:a"), QStringLiteral("aac")};
}

// ffmpeg's messages when it failed, empty when it succeeded.
inline QString RunFfmpeg(const QStringList& arguments, const QString& folder)
{
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(ffmpeg.readAllStandardError());
    return {};
}

// folder/name.m3u8 with segments of two seconds.
inline QString MakeHls(const QString& folder, const QString& name, int seconds)
{
    QDir().mkpath(folder);
    return RunFfmpeg(TestMovie(seconds)
                         + QStringList{QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"),
                                       QStringLiteral("2"), QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                                       QStringLiteral("-hls_segment_filename"), name + QStringLiteral("%d.ts"),
                                       name + QStringLiteral(".m3u8")},
                     folder);
}

// folder/name.mpd with segments of two seconds.
inline QString MakeDash(const QString& folder, const QString& name, int seconds)
{
    QDir().mkpath(folder);
    return RunFfmpeg(TestMovie(seconds)
                         + QStringList{QStringLiteral("-f"), QStringLiteral("dash"), QStringLiteral("-seg_duration"),
                                       QStringLiteral("2"), name + QStringLiteral(".mpd")},
                     folder);
}

// One MP4 of encrypted media (CENC, as DRM systems use it) whose key nobody
// gives the reader.
inline QString MakeEncrypted(const QString& path, int seconds)
{
    const QString key = QStringLiteral("00112233445566778899aabbccddeeff");
    QDir().mkpath(QFileInfo(path).path());
    return RunFfmpeg(TestMovie(seconds)
                         + QStringList{QStringLiteral("-movflags"), QStringLiteral("frag_keyframe+empty_moov"),
                                       QStringLiteral("-encryption_scheme"), QStringLiteral("cenc-aes-ctr"),
                                       QStringLiteral("-encryption_key"), key, QStringLiteral("-encryption_kid"), key,
                                       path},
                     QDir::currentPath());
}

// The length ffprobe reads from a file in seconds; -1 when it reads none.
inline double ProbedSeconds(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

// The kinds of track ffprobe finds in a file, as "video,audio".
inline QString ProbedTracks(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_type"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(','));
}

} // namespace StreamMedia
