#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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

// ---- Live capture -------------------------------------------------------

// A tiny HTTP server on 127.0.0.1 that answers every request with a short
// body, so that a real client sends a whole request over a connection.
class LoopbackHttpServer {
public:
    LoopbackHttpServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(listener_, 8) != 0
            || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            close(listener_);
    }

    // 0 when the server could not be set up.
    int port() const { return port_; }

private:
    void serve()
    {
        while (!stop_) {
            pollfd watched {listener_, POLLIN, 0};
            if (poll(&watched, 1, 50) <= 0)
                continue;
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::string request;
            char buffer[2048];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd readable {connection, POLLIN, 0};
                if (poll(&readable, 1, 5000) <= 0)
                    break;
                const ssize_t received = recv(connection, buffer, sizeof buffer, 0);
                if (received <= 0)
                    break;
                request.append(buffer, size_t(received));
            }
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                       "Content-Length: 2\r\nConnection: close\r\n\r\nok";
            [[maybe_unused]] const ssize_t sent = send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(connection);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

#define SKIP_UNLESS_ROOT()                                                                          \
    if (geteuid() != 0)                                                                             \
    GTEST_SKIP() << "live capture needs CAP_NET_RAW: run the tests as root to include these"

bool fetch(const QString& url)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        return false;
    QProcess client;
    client.start(curl, {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--noproxy"),
                        QStringLiteral("*"), QStringLiteral("--max-time"), QStringLiteral("20"),
                        QStringLiteral("--output"), QStringLiteral("/dev/null"), url});
    return client.waitForFinished(30000) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

struct LiveRun {
    ScanResult result;
    bool ready = false;
};

// Starts strandle-scan on lo, waits until it says it captures, fetches every
// path from the server, interrupts it and collects what it wrote.
// Runs strandle-scan -i lo (through launcher, a program and its arguments
// that then run strandle-scan, when given) while the paths are fetched.
LiveRun captureWhileFetching(const QStringList& options, int port, const QStringList& paths,
                             const QStringList& launcher = {QStringLiteral(STRANDLE_BIN_DIR "/strandle-scan")})
{
    LiveRun run;
    QProcess scanner;
    scanner.start(launcher.first(), launcher.mid(1) + QStringList {QStringLiteral("-i"), QStringLiteral("lo")} + options);
    scanner.closeWriteChannel();
    QByteArray err;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!err.contains("capturing on lo") && std::chrono::steady_clock::now() < deadline
           && scanner.state() != QProcess::NotRunning) {
        scanner.waitForReadyRead(200);
        err += scanner.readAllStandardError();
    }
    run.ready = err.contains("strandle-scan: capturing on lo (127.0.0.1)");
    if (run.ready) {
        for (const QString& path : paths)
            EXPECT_TRUE(fetch(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path))) << path.toStdString();
    }
    if (scanner.state() != QProcess::NotRunning)
        kill(pid_t(scanner.processId()), SIGINT);
    EXPECT_TRUE(scanner.waitForFinished(20000)) << "strandle-scan did not stop on SIGINT";
    if (scanner.state() != QProcess::NotRunning) {
        scanner.kill();
        scanner.waitForFinished(5000);
    }
    EXPECT_EQ(scanner.exitStatus(), QProcess::NormalExit);
    err += scanner.readAllStandardError();
    run.result = {scanner.exitCode(), QString::fromUtf8(scanner.readAllStandardOutput()), QString::fromUtf8(err)};
    return run;
}

struct Summary {
    bool found = false;
    qulonglong packets = 0;
    qulonglong urls = 0;
    QString drops;
};

Summary summaryOf(const QString& err)
{
    static const QRegularExpression line(QStringLiteral(
        "^strandle-scan: packets seen: (\\d+), URLs handed off: (\\d+), datagrams dropped by the kernel: (\\S+)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(err);
    if (!match.hasMatch())
        return {};
    return {true, match.captured(1).toULongLong(), match.captured(2).toULongLong(), match.captured(3)};
}

const QStringList mediaAndPage {QStringLiteral("/media/clip.flv"), QStringLiteral("/index.html")};

// Both back-ends, each with the kernel's count of drops.
TEST(StrandleScan, LiveCaptureGivesTheMediaRequestOnly)
{
    SKIP_UNLESS_ROOT();
    LoopbackHttpServer server;
    ASSERT_NE(server.port(), 0);
    for (const bool driver : {false, true}) {
        SCOPED_TRACE(driver ? "--driver" : "raw socket");
        const QStringList options = driver ? QStringList {QStringLiteral("--driver")} : QStringList {};
        const LiveRun run = captureWhileFetching(options, server.port(), mediaAndPage);
        ASSERT_TRUE(run.ready) << run.result.err.toStdString();
        EXPECT_EQ(run.result.exitCode, 0) << run.result.err.toStdString();
        EXPECT_EQ(run.result.out, QStringLiteral("http://127.0.0.1:%1/media/clip.flv\n").arg(server.port()));
        const Summary summary = summaryOf(run.result.err);
        ASSERT_TRUE(summary.found) << run.result.err.toStdString();
        // Two connections of at least a handshake and a request each.
        EXPECT_GE(summary.packets, 8u);
        EXPECT_EQ(summary.urls, 1u);
        // Both back-ends know the kernel's count, and a lone request loses nothing.
        EXPECT_EQ(summary.drops, QStringLiteral("0"));
    }
}

TEST(StrandleScan, LiveJsonNamesTheRequestPacket)
{
    SKIP_UNLESS_ROOT();
    LoopbackHttpServer server;
    ASSERT_NE(server.port(), 0);
    for (const QStringList& options : {QStringList {QStringLiteral("--json")},
                                       QStringList {QStringLiteral("--json"), QStringLiteral("--driver")}}) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        const LiveRun run = captureWhileFetching(options, server.port(), {QStringLiteral("/media/clip.flv")});
        ASSERT_TRUE(run.ready) << run.result.err.toStdString();
        EXPECT_EQ(run.result.exitCode, 0) << run.result.err.toStdString();
        const QStringList lines = run.result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << run.result.out.toStdString();
        QJsonParseError error {};
        const QJsonObject object = QJsonDocument::fromJson(lines[0].toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[0].toStdString();
        EXPECT_EQ(object.value(QStringLiteral("source")).toString(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(object.value(QStringLiteral("destination")).toString(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(object.value(QStringLiteral("destination_port")).toInt(), server.port());
        EXPECT_EQ(object.value(QStringLiteral("url")).toString(),
                  QStringLiteral("http://127.0.0.1:%1/media/clip.flv").arg(server.port()));
        EXPECT_TRUE(object.value(QStringLiteral("time")).toString().endsWith(QLatin1Char('Z')));
    }
}

TEST(StrandleScan, UnknownInterfaceIsAUsageError)
{
    const QStringList unknown[] = {
        {QStringLiteral("-i"), QStringLiteral("no-such-if0")},
        {QStringLiteral("-i"), QStringLiteral("203.0.113.77")},
        {QStringLiteral("-i"), QStringLiteral("no-such-if0"), QStringLiteral("--driver")},
        {QStringLiteral("-i"), QStringLiteral("203.0.113.77"), QStringLiteral("--driver")},
    };
    for (const QStringList& arguments : unknown) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ScanResult run = scan(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(arguments[1])) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(StrandleScan, LiveOptionsThatMakeNoSense)
{
    const QStringList bad[] = {
        {QStringLiteral("-i")},
        {QStringLiteral("--driver"), QStringLiteral(STRANDLE_TEST_DATA "/sample.pcap")},
        {QStringLiteral("-i"), QStringLiteral("lo"), QStringLiteral(STRANDLE_TEST_DATA "/sample.pcap")},
    };
    for (const QStringList& arguments : bad) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ScanResult run = scan(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String("--help"))) << run.err.toStdString();
    }
    const ScanResult help = scan({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains(QLatin1String("-i IFACE|ADDRESS")));
    EXPECT_TRUE(help.out.contains(QLatin1String("--driver")));
}

// Refused, both back-ends say what lets a user capture, and name the helper
// beside the program: one that runs but lacks the capability, and one that
// this user may not run at all (installed for its group alone).
TEST(StrandleScan, UnprivilegedCaptureExplainsTheCapability)
{
    SKIP_UNLESS_ROOT();
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "setpriv (util-linux) is not installed";
    QTemporaryDir groupOnly;
    ASSERT_TRUE(groupOnly.isValid());
    QFile::setPermissions(groupOnly.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    for (const char* name : {"strandle-scan", "strandle-capture-helper"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(STRANDLE_BIN_DIR "/") + QLatin1String(name), groupOnly.filePath(QLatin1String(name))));
    ASSERT_TRUE(QFile::setPermissions(groupOnly.filePath(QStringLiteral("strandle-capture-helper")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup));

    const QString folders[] = {QStringLiteral(STRANDLE_BIN_DIR), groupOnly.path()};
    for (const QString& folder : folders) {
        for (const QStringList& options : {QStringList {}, QStringList {QStringLiteral("--driver")}}) {
            SCOPED_TRACE((folder + QLatin1Char(' ') + options.join(QLatin1Char(' '))).toStdString());
            QProcess process;
            process.start(setpriv, QStringList {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                QStringLiteral("--clear-groups"), folder + QStringLiteral("/strandle-scan"),
                                                QStringLiteral("-i"), QStringLiteral("lo")}
                                       + options);
            process.closeWriteChannel();
            ASSERT_TRUE(process.waitForFinished(20000)) << "strandle-scan kept running without the capability";
            const QString err = QString::fromUtf8(process.readAllStandardError());
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
            const QString helper = QFileInfo(folder + QStringLiteral("/strandle-capture-helper")).canonicalFilePath();
            EXPECT_TRUE(err.contains(QLatin1String("strandle-scan: capturing needs root, or membership of group "
                                                   "strandle-capture (sudo adduser USER strandle-capture, then log in "
                                                   "again) while the capture helper holds the CAP_NET_RAW "
                                                   "capability: setcap cap_net_raw+ep ")
                                     + helper + QLatin1Char('\n')))
                << err.toStdString();
            EXPECT_FALSE(err.contains(QLatin1String("capturing on lo"))) << err.toStdString();
        }
    }
}

// An unprivileged user captures once the small helper beside the program
// holds the capability: the program itself never does.
TEST(StrandleScan, UnprivilegedCaptureWorksThroughTheCapableHelper)
{
    SKIP_UNLESS_ROOT();
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const QString setcap = QStandardPaths::findExecutable(QStringLiteral("setcap"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (setpriv.isEmpty() || setcap.isEmpty())
        GTEST_SKIP() << "setpriv (util-linux) and setcap (libcap2-bin) are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                             | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    for (const char* name : {"strandle-scan", "strandle-capture-helper"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(STRANDLE_BIN_DIR "/") + QLatin1String(name), folder.filePath(QLatin1String(name))));
    const QString helper = folder.filePath(QStringLiteral("strandle-capture-helper"));
    if (QProcess::execute(setcap, {QStringLiteral("cap_net_raw+ep"), helper}) != 0)
        GTEST_SKIP() << "this file system does not keep file capabilities";

    LoopbackHttpServer server;
    ASSERT_NE(server.port(), 0);
    const QStringList launcher {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), folder.filePath(QStringLiteral("strandle-scan"))};
    for (const bool driver : {false, true}) {
        SCOPED_TRACE(driver ? "--driver" : "raw socket");
        const QStringList options = driver ? QStringList {QStringLiteral("--driver")} : QStringList {};
        const LiveRun run = captureWhileFetching(options, server.port(), mediaAndPage, launcher);
        ASSERT_TRUE(run.ready) << run.result.err.toStdString();
        EXPECT_EQ(run.result.exitCode, 0) << run.result.err.toStdString();
        EXPECT_EQ(run.result.out, QStringLiteral("http://127.0.0.1:%1/media/clip.flv\n").arg(server.port()));
    }
}

} // namespace
