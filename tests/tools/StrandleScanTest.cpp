#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ScanResult {
    int exitCode = -1;
    QString out;
    QString err;
};

ScanResult scan(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(STRANDLE_BIN_DIR "/strandle-scan"), arguments);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000)) << "strandle-scan did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString readText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

QString sharedCapture(const char* name)
{
    return QStringLiteral(STRANDLE_SHARED_CAPTURES "/") + QLatin1String(name);
}

#define SKIP_WITHOUT_SHARED_CAPTURES()                                                              \
    if (!QDir(QStringLiteral(STRANDLE_SHARED_CAPTURES)).exists())                                   \
    GTEST_SKIP() << "the public sample captures (" STRANDLE_SHARED_CAPTURES ") are not here"

// Each public capture yields exactly the media URLs written beside its name.
TEST(StrandleScan, PublicCapturesGiveTheExpectedUrls)
{
    SKIP_WITHOUT_SHARED_CAPTURES();
    const char* captures[] = {
        "chrissanders-http_espn.pcapng", "ndpi-1kxun.pcap",      "ndpi-mpeg-dash.pcap",
        "ndpi-mpeg.pcapng",              "ndpi-pps.pcap",        "ndpi-quickplay.pcap",
        "pcapplusplus-example.pcap",     "zeek-gtp1_gn_normal_incl_fragmentation.pcap",
    };
    for (const char* capture : captures) {
        SCOPED_TRACE(capture);
        const QString stem = QString::fromLatin1(capture).section(QLatin1Char('.'), 0, 0);
        const ScanResult run = scan({sharedCapture(capture)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, readText(QStringLiteral(STRANDLE_TEST_DATA "/captures/") + stem + ".expected"));
    }
}

TEST(StrandleScan, RecordedSampleGivesItsMediaUrls)
{
    const ScanResult run = scan({QStringLiteral(STRANDLE_TEST_DATA "/sample.pcap")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, readText(QStringLiteral(STRANDLE_TEST_DATA "/sample.expected")));
}

TEST(StrandleScan, JsonNamesThePacketThatCarriedEachUrl)
{
    SKIP_WITHOUT_SHARED_CAPTURES();
    const ScanResult run = scan({QStringLiteral("--json"), sharedCapture("ndpi-mpeg.pcapng"),
                          sharedCapture("ndpi-mpeg-dash.pcap")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    struct Expected {
        const char* time;
        const char* source;
        int sourcePort;
        const char* destination;
        const char* url;
    };
    const Expected expected[] = {
        {"2015-06-15T14:44:51.117217Z", "192.168.80.160", 55804, "46.101.157.119",
         "http://luca.ntop.org/0.mp3"},
        {"2021-04-18T11:10:12.202980Z", "10.84.1.81", 60926, "166.248.152.10",
         "http://gdl.news-cdn.site/as/bigo-ad-creatives/3s3/2lOTA7.mp4"},
        {"2022-05-17T10:53:27.901836Z", "192.168.2.105", 59142, "54.161.101.85",
         "http://livesim.dashif.org/livesim/sts_1652783809/sid_40c11e12/chunkdur_1/ato_7/testpic4_8s/A48/init.mp4"},
    };
    ASSERT_EQ(lines.size(), qsizetype(std::size(expected))) << run.out.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonParseError error {};
        const QJsonObject object = QJsonDocument::fromJson(lines[i].toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        EXPECT_EQ(object.value(QStringLiteral("time")).toString(), QLatin1String(expected[i].time));
        EXPECT_EQ(object.value(QStringLiteral("source")).toString(), QLatin1String(expected[i].source));
        EXPECT_EQ(object.value(QStringLiteral("source_port")).toInt(), expected[i].sourcePort);
        EXPECT_EQ(object.value(QStringLiteral("destination")).toString(), QLatin1String(expected[i].destination));
        EXPECT_EQ(object.value(QStringLiteral("destination_port")).toInt(), 80);
        EXPECT_EQ(object.value(QStringLiteral("url")).toString(), QLatin1String(expected[i].url));
    }
}

TEST(StrandleScan, RecentUrlMemorySpansFiles)
{
    SKIP_WITHOUT_SHARED_CAPTURES();
    const QString capture = sharedCapture("ndpi-mpeg.pcapng");
    const ScanResult twice = scan({capture, capture});
    ASSERT_EQ(twice.exitCode, 0);
    EXPECT_EQ(twice.out, QStringLiteral("http://luca.ntop.org/0.mp3\n"))
        << "the same request again right after is not offered again";
}

TEST(StrandleScan, MissingFileIsAnErrorAndTheOthersAreStillRead)
{
    const ScanResult run = scan({QStringLiteral("/nonexistent/capture.pcap"),
                          QStringLiteral(STRANDLE_TEST_DATA "/sample.pcap")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("/nonexistent/capture.pcap: No such file or directory")))
        << run.err.toStdString();
    EXPECT_EQ(run.out, readText(QStringLiteral(STRANDLE_TEST_DATA "/sample.expected")));
}

TEST(StrandleScan, DamagedFileKeepsWhatCameBeforeTheDamage)
{
    SKIP_WITHOUT_SHARED_CAPTURES();
    QFile whole(sharedCapture("ndpi-1kxun.pcap"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // Cut in the middle of a record between the second media URL (about 14 % in)
    // and the third (about 87 % in).
    const QByteArray head = whole.read(whole.size() * 6 / 10);
    QTemporaryDir folder;
    const QString cut = folder.filePath(QStringLiteral("cut.pcap"));
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(head);
    file.close();

    const ScanResult run = scan({cut});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("truncated"))) << run.err.toStdString();
    const QStringList expected = readText(QStringLiteral(STRANDLE_TEST_DATA "/captures/ndpi-1kxun.expected"))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(run.out, expected[0] + "\n" + expected[1] + "\n");
}

TEST(StrandleScan, NotACaptureFile)
{
    const ScanResult run = scan({QStringLiteral(STRANDLE_TEST_DATA "/sample.expected")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith(QLatin1String("strandle-scan: "))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(StrandleScan, UsageAndItsErrors)
{
    const ScanResult help = scan({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QLatin1String("--json")));

    for (const QStringList& arguments : {QStringList {}, QStringList {QStringLiteral("--bogus"), QStringLiteral("x")}}) {
        const ScanResult bad = scan(arguments);
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_TRUE(bad.err.contains(QLatin1String("--help"))) << bad.err.toStdString();
    }
}

} // namespace
