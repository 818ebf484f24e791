// The browser companion end to end. Debian's Chromium, headless, runs the
// extension of this tree with the built strandle-companion as its
// native-messaging host, and opens pages over HTTPS: the wire shows only
// TLS, so whatever is offered came through the companion. One page plays an
// MP4 that the server gives only to a visitor holding its cookie, the other
// plays an HLS stream (Chromium's own HLS player) whose server wants the
// browser's User-Agent. Both are offered and started; the MP4 is saved byte
// for byte, the stream as an MP4 as long as its source. The cookies the
// pages set reach the server through Strandle, and nowhere else: not the
// program's stderr, not the browser's log with the host's stderr in it, not
// the Download folder. The program and the host also refuse another user.
//
// The page's certificate is trusted the way a machine trusts it: the test
// runs in a mount namespace of its own where /etc/ssl/certs holds that
// certificate alone, which the program's TLS and ffmpeg read; Chromium is
// told the certificate's key instead.
#include "DevToolsPipe.h"
#include "HeadlessChromium.h"
#include "ProgramOnDisplay.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslKey>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString ExtensionFolder = QStringLiteral(STRANDLE_SOURCE_DIR "/extension");
const QString HostTemplate = QStringLiteral(STRANDLE_SOURCE_DIR "/packaging/native-host/chromium.json.in");
const QString Companion = QStringLiteral(STRANDLE_BIN_DIR "/strandle-companion");
const QString SaveFolder = QStringLiteral(STRANDLE_BIN_DIR "/Download");
const QString CertificateFolder = QStringLiteral("/etc/ssl/certs");

// The browser's User-Agent, which the stream's server asks for.
const QString BrowserAgent = QStringLiteral("StrandleTestBrowser/1.0 (companion end to end)");

// The browser's first start, and a stream's remux, may take a while on a busy machine.
constexpr int OfferTimeout = 60000;
constexpr int StreamTimeout = 90000;
constexpr double StreamSeconds = 6;
constexpr qint64 SmallestOffered = 204'800;

QString Megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1024 / 1024, 'f', 2) + QStringLiteral("MB");
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Chromium's id of an unpacked extension with a key: the first 32 hex
// digits of the SHA-256 of its public key, written with the letters a to p.
QString ExtensionId()
{
    const QJsonObject manifest = QJsonDocument::fromJson(ReadAll(ExtensionFolder + QStringLiteral("/manifest.json"))).object();
    const QByteArray key = QByteArray::fromBase64(manifest.value(QStringLiteral("key")).toString().toLatin1());
    QString id;
    for (const char digit : QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32))
        id += QChar(u'a' + QByteArray(1, digit).toInt(nullptr, 16));
    return id;
}

// What Chromium is told to accept the certificate by: the base64 SHA-256 of
// its public key.
QString PublicKeyHash(const QString& pemFile)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    if (certificates.isEmpty())
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(certificates.first().publicKey().toDer(), QCryptographicHash::Sha256).toBase64());
}

struct ToolResult {
    int exitCode = -1;
    QByteArray output;
};

ToolResult RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

// The folder OpenSSL looks certificates up in by their subject's hash, and
// the bundle ffmpeg reads, holding the one certificate.
bool LayCertificateFolder(const QString& pemFile, const QString& folder)
{
    const ToolResult hash = RunProgram(
        QStringLiteral("openssl"),
        {QStringLiteral("x509"), QStringLiteral("-hash"), QStringLiteral("-noout"), QStringLiteral("-in"), pemFile});
    const QByteArray pem = ReadAll(pemFile);
    return hash.exitCode == 0 && !pem.isEmpty()
        && WriteAll(folder + QLatin1Char('/') + QString::fromLatin1(hash.output.trimmed()) + QStringLiteral(".0"), pem)
        && WriteAll(folder + QStringLiteral("/ca-certificates.crt"), pem);
}

// Gives this process (and what it starts from now on) a mount namespace of
// its own, in which the folder stands for the system's certificates.
std::string TrustOnly(const QString& folder)
{
    if (unshare(CLONE_NEWNS) != 0)
        return "no mount namespace of the test's own: " + std::string(strerror(errno));
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "cannot make the test's mounts private: " + std::string(strerror(errno));
    if (mount(QFile::encodeName(folder).constData(), QFile::encodeName(CertificateFolder).constData(), nullptr, MS_BIND,
              nullptr)
        != 0)
        return "cannot lay the test's certificate over " + CertificateFolder.toStdString() + ": " + strerror(errno);
    return {};
}

// ffprobe's length of a media file or playlist in seconds; -1 when unknown.
double ProbedSeconds(const QString& file, QString* format = nullptr)
{
    const ToolResult probe = RunProgram(QStringLiteral("ffprobe"),
                                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                         QStringLiteral("format=format_name,duration"), QStringLiteral("-of"),
                                         QStringLiteral("default=noprint_wrappers=1"), file});
    const QString text = QString::fromUtf8(probe.output);
    if (format)
        *format = text.section(QStringLiteral("format_name="), 1).section(QLatin1Char('\n'), 0, 0);
    const QString seconds = text.section(QStringLiteral("duration="), 1).section(QLatin1Char('\n'), 0, 0);
    bool number = false;
    const double value = seconds.toDouble(&number);
    return number ? value : -1;
}

// What a connection of another user to the program's socket comes to.
enum class Stranger { Answered, ClosedUnanswered, LeftWaiting, CannotConnect, Broken };

// How long the stranger waits for an answer or the end of its connection.
constexpr timeval StrangerPatience {30, 0};

// Connects as the user nobody (in a child, which alone changes user) and
// sends a ping as the host would frame it.
Stranger ConnectAsNobody(const QString& socketPath)
{
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        return Stranger::Broken;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const QByteArray path = QFile::encodeName(socketPath);
    const QByteArray ping = R"({"type":"ping"})";
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(int(Stranger::Broken));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.constData(), size_t(std::min<qsizetype>(path.size(), sizeof address.sun_path - 1)));
        if (socket < 0 || ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            _exit(int(Stranger::CannotConnect));
        // The program may close before the ping is out: a refused send, not a signal.
        const uint32_t length = uint32_t(ping.size());
        if (::send(socket, &length, sizeof length, MSG_NOSIGNAL) != sizeof length
            || ::send(socket, ping.constData(), length, MSG_NOSIGNAL) != ssize_t(length))
            _exit(int(Stranger::ClosedUnanswered));
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &StrangerPatience, sizeof StrangerPatience);
        char answer[64];
        const ssize_t got = ::read(socket, answer, sizeof answer);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            _exit(int(Stranger::LeftWaiting));
        _exit(int(got > 0 ? Stranger::Answered : Stranger::ClosedUnanswered));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return Stranger::Broken;
    return Stranger(WEXITSTATUS(status));
}

class CompanionEndToEnd : public ProgramOnDisplay {
protected:
    CompanionEndToEnd()
        : ProgramOnDisplay({QStringLiteral("chromium"), QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"),
                            QStringLiteral("openssl")},
                           QStringLiteral("companion"))
    {
    }

    void SetUp() override
    {
        ProgramOnDisplay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QFileInfo(Companion).isExecutable()) << Companion.toStdString() << " is not built";
        // A site's cookie set by its server, and one set by its page's script.
        serverCookie_ = QUuid::createUuid().toString(QUuid::Id128);
        pageCookie_ = QUuid::createUuid().toString(QUuid::Id128);
        nginx_.ServeWebTypes();
        nginx_.EnableHttps();
        nginx_.SetCookie(QStringLiteral("server_secret"), serverCookie_);
        nginx_.RequireHeader(QStringLiteral("media"), QStringLiteral("cookie_server_secret"), serverCookie_);
        nginx_.RequireHeader(QStringLiteral("hls"), QStringLiteral("http_user_agent"), BrowserAgent);
        ASSERT_TRUE(nginx_.Start()) << nginx_.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(MakeMedia());
        ASSERT_NO_FATAL_FAILURE(WritePages());

        ASSERT_TRUE(LayCertificateFolder(nginx_.CertificateFile(), trusted_.path()));
        const std::string failure = TrustOnly(trusted_.path());
        ASSERT_TRUE(failure.empty()) << failure;
        mounted_ = true;

        ASSERT_TRUE(StartProgram()) << log_.toStdString();
        // The browser starts the host with its own environment: the host
        // finds the program's socket in the same runtime folder.
        previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeFolder()));
        ASSERT_NO_FATAL_FAILURE(StartBrowser());
        ASSERT_NO_FATAL_FAILURE(ExpectReachable());
        ASSERT_NO_FATAL_FAILURE(AllowCookies());
    }

    void TearDown() override
    {
        ProgramOnDisplay::TearDown();
        if (previousRuntime_.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", previousRuntime_);
        if (mounted_)
            umount2(QFile::encodeName(CertificateFolder).constData(), MNT_DETACH);
    }

    void MakeMedia()
    {
        const QString root = nginx_.Root();
        const QStringList picture = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1").arg(StreamSeconds),
                                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("sine=frequency=440:duration=%1").arg(StreamSeconds),
                                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                     QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                     QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-qp"), QStringLiteral("12"),
                                     QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")};
        const QStringList quiet = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/media")) && QDir().mkpath(root + QStringLiteral("/hls")));
        const ToolResult clip = RunProgram(QStringLiteral("ffmpeg"),
                                           quiet + picture
                                               + QStringList {QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                                                              root + QStringLiteral("/media/clip.mp4")});
        ASSERT_EQ(clip.exitCode, 0) << clip.output.toStdString();
        served_ = ReadAll(root + QStringLiteral("/media/clip.mp4"));
        ASSERT_GE(served_.size(), SmallestOffered);
        // Segments of two seconds, each starting with a key frame.
        const QStringList segments = {QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"),
                                      QStringLiteral("2"), QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                                      QStringLiteral("-hls_segment_filename"), root + QStringLiteral("/hls/part%d.ts"),
                                      root + QStringLiteral("/hls/stream.m3u8")};
        const ToolResult stream = RunProgram(QStringLiteral("ffmpeg"), quiet + picture + segments);
        ASSERT_EQ(stream.exitCode, 0) << stream.output.toStdString();
        streamSeconds_ = ProbedSeconds(root + QStringLiteral("/hls/stream.m3u8"));
        ASSERT_NEAR(streamSeconds_, StreamSeconds, 0.5);
    }

    // Pages as a site serves them; the video page also sets a cookie from its script.
    void WritePages()
    {
        const QString page = QStringLiteral(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n<body><h1>%1</h1>\n%2\n"
            "<script>document.querySelectorAll('video').forEach(v => v.play().catch(() => {}));</script>\n"
            "</body></html>\n");
        const QString video = QStringLiteral("<script>document.cookie = 'page_secret=%1; path=/';</script>\n"
                                             "<video src=\"/media/clip.mp4\" autoplay muted controls preload=\"auto\"></video>")
                                  .arg(pageCookie_);
        const QString stream = QStringLiteral("<video src=\"/hls/stream.m3u8\" autoplay muted controls></video>");
        ASSERT_TRUE(WriteAll(nginx_.Root() + QStringLiteral("/video.html"),
                             page.arg(QStringLiteral("Today's clip"), video).toUtf8()));
        ASSERT_TRUE(WriteAll(nginx_.Root() + QStringLiteral("/stream.html"),
                             page.arg(QStringLiteral("Today's stream"), stream).toUtf8()));
    }

    // The browser with the tree's extension, and the built host as the
    // profile's native-messaging host for it.
    void StartBrowser()
    {
        extensionId_ = ExtensionId();
        ASSERT_EQ(extensionId_.size(), 32);
        QByteArray host = ReadAll(HostTemplate);
        ASSERT_FALSE(host.isEmpty()) << HostTemplate.toStdString();
        host.replace("@STRANDLE_COMPANION_PATH@", Companion.toUtf8());
        host.replace("@STRANDLE_EXTENSION_ID@", extensionId_.toLatin1());
        ASSERT_TRUE(WriteAll(browser_.ProfileFolder() + QStringLiteral("/NativeMessagingHosts/org.strandle.companion.json"), host));
        const QString keyHash = PublicKeyHash(nginx_.CertificateFile());
        ASSERT_FALSE(keyHash.isEmpty());
        ASSERT_TRUE(devTools_.error().isEmpty()) << devTools_.error().toStdString();
        ASSERT_TRUE(browser_.Open(QStringLiteral("about:blank"),
                                  {QStringLiteral("--load-extension=") + ExtensionFolder,
                                   QStringLiteral("--ignore-certificate-errors-spki-list=") + keyHash,
                                   QStringLiteral("--user-agent=") + BrowserAgent},
                                  &devTools_))
            << "chromium did not start";
    }

    QString ExtensionPage(const QString& page) const
    {
        return QStringLiteral("chrome-extension://%1/%2").arg(extensionId_, page);
    }

    // Waits until the expression, run in the page, is true.
    bool WaitInPage(const QString& session, const QString& expression, int milliseconds = WindowTimeout)
    {
        return WaitFor([&] { return devTools_.Evaluate(session, expression) == QJsonValue(true); }, milliseconds);
    }

    // The toolbar button's popup asks the host, which finds the program.
    void ExpectReachable()
    {
        const QString popup = devTools_.OpenPage(ExtensionPage(QStringLiteral("popup.html")));
        ASSERT_FALSE(popup.isEmpty()) << devTools_.error().toStdString();
        const bool reachable = WaitInPage(popup, QStringLiteral("document.getElementById('status').className === 'reachable'"));
        ASSERT_TRUE(reachable) << "the popup says: "
                               << devTools_.Evaluate(popup, QStringLiteral("document.getElementById('status').textContent"))
                                      .toString()
                                      .toStdString()
                               << "\nchromium: " << browser_.Log().toStdString();
    }

    // The user ticks the options page's box: cookies go to Strandle too.
    void AllowCookies()
    {
        const QString options = devTools_.OpenPage(ExtensionPage(QStringLiteral("options.html")));
        ASSERT_FALSE(options.isEmpty()) << devTools_.error().toStdString();
        ASSERT_TRUE(WaitInPage(options, QStringLiteral("!document.getElementById('sendCookie').disabled")));
        ASSERT_TRUE(WaitInPage(options, QStringLiteral("!document.getElementById('sendCookie').checked")))
            << "cookies are sent before the user allowed it";
        devTools_.Evaluate(options, QStringLiteral("document.getElementById('sendCookie').click()"));
        ASSERT_TRUE(WaitInPage(options, QStringLiteral("chrome.storage.local.get('sendCookie').then(v => v.sendCookie === true)")))
            << devTools_.error().toStdString();
    }

    QString Browse(const QString& page)
    {
        const QString session = devTools_.OpenPage(nginx_.HttpsUrl(page));
        EXPECT_FALSE(session.isEmpty()) << devTools_.error().toStdString();
        return session;
    }

    QString WaitForOffer()
    {
        const QString offer = WaitForWindowOfSize(OfferWindowSize, OfferTimeout);
        EXPECT_FALSE(offer.isEmpty()) << "no offer came up; " << log_.toStdString() << "\nchromium: "
                                      << browser_.Log().toStdString();
        return offer;
    }

    void Start(const QString& offer)
    {
        ASSERT_TRUE(Click(offer, StartButton));
        ASSERT_TRUE(WaitUntilUnmapped(offer)) << "Start left the offer open";
    }

    // None of the cookies' values is in the program's stderr, in the
    // browser's log (where the host's stderr goes), or in any file of the
    // Download folder.
    void ExpectNoCookieLeft()
    {
        log_ += QString::fromUtf8(program_.readAllStandardError());
        const QByteArray browserLog = ReadAll(browser_.LogFile());
        for (const QString& cookie : {serverCookie_, pageCookie_}) {
            EXPECT_FALSE(log_.contains(cookie)) << "the program's stderr holds a cookie";
            EXPECT_FALSE(browserLog.contains(cookie.toLatin1())) << "the browser's or the host's log holds a cookie";
            for (QDirIterator it(SaveFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
                const QString file = it.next();
                EXPECT_FALSE(ReadAll(file).contains(cookie.toLatin1())) << file.toStdString() << " holds a cookie";
            }
        }
    }

    HeadlessChromium browser_;
    DevToolsPipe devTools_;
    QTemporaryDir trusted_;
    bool mounted_ = false;
    QByteArray previousRuntime_;
    QString extensionId_;
    QString serverCookie_;
    QString pageCookie_;
    QByteArray served_;
    double streamSeconds_ = 0;
};

TEST_F(CompanionEndToEnd, AnMp4OverHttpsIsOfferedAndSavedByteForByteWithTheSiteCookie)
{
    ExpectSavedFile(QStringLiteral("clip.mp4"));
    ASSERT_FALSE(Browse(QStringLiteral("/video.html")).isEmpty());
    const QString offer = WaitForOffer();
    ASSERT_FALSE(offer.isEmpty());
    EXPECT_TRUE(Screenshot(QStringLiteral("mp4-1-offer")));
    ASSERT_NO_FATAL_FAILURE(Start(offer));

    // The server gives the file only with its cookie: the probe had it, and
    // so has the transfer.
    const auto ended = [&] { return log_.contains(QStringLiteral("strandle: clip.mp4: F")); };
    ASSERT_TRUE(WaitFor(ended, StatusTimeout)) << log_.toStdString();
    ASSERT_TRUE(log_.contains(StatusLine(QStringLiteral("clip.mp4"), QStringLiteral("Finished!  ") + Megabytes(served_.size()))))
        << log_.toStdString();
    EXPECT_TRUE(ReadAll(SavedFile(QStringLiteral("clip.mp4"))) == served_) << "the saved file differs from the served one";
    EXPECT_TRUE(Screenshot(QStringLiteral("mp4-2-finished")));
    CloseProgram(false);
    ExpectNoCookieLeft();
}

TEST_F(CompanionEndToEnd, AnHlsStreamOverHttpsIsOfferedAndSavedAsAnMp4OfItsLength)
{
    ASSERT_FALSE(Browse(QStringLiteral("/stream.html")).isEmpty());
    const QString offer = WaitForOffer();
    ASSERT_FALSE(offer.isEmpty());
    EXPECT_TRUE(Screenshot(QStringLiteral("hls-1-offer")));
    ASSERT_NO_FATAL_FAILURE(Start(offer));

    // A manifest's address names no media file: the row's name is the one
    // the offer made up, an MP4.
    static const QRegularExpression connecting(QStringLiteral("strandle: ([^\\n/]+\\.mp4): Connectting\\.\\.\\.\\n"));
    QRegularExpressionMatch row;
    ASSERT_TRUE(WaitFor([&] { return (row = connecting.match(log_)).hasMatch(); }, StatusTimeout)) << log_.toStdString();
    const QString name = row.captured(1);
    const auto removeSaved = qScopeGuard([&] { QFile::remove(SavedFile(name)); });

    const auto ended = [&] { return log_.contains(QStringLiteral("strandle: %1: F").arg(name)); };
    ASSERT_TRUE(WaitFor(ended, StreamTimeout)) << log_.toStdString();
    ASSERT_TRUE(log_.contains(QStringLiteral("strandle: %1: Finished!").arg(name))) << log_.toStdString();
    QString format;
    const double seconds = ProbedSeconds(SavedFile(name), &format);
    EXPECT_TRUE(format.contains(QStringLiteral("mp4"))) << format.toStdString();
    EXPECT_NEAR(seconds, streamSeconds_, 0.5);
    EXPECT_TRUE(Screenshot(QStringLiteral("hls-2-finished")));
    CloseProgram(false);
    ExpectNoCookieLeft();
}

// Another user reaches neither side: the program closes a connection of
// another user unanswered, and the host, run by another user, will not talk
// to a program of root. The socket and its folder are opened to everybody
// for this, so that the programs' own checks are what refuses.
TEST_F(CompanionEndToEnd, AnotherUserIsRefusedByTheProgramAndByTheHost)
{
    const QString socketPath = RuntimeFolder() + QStringLiteral("/strandle-companion");
    ASSERT_TRUE(QFileInfo::exists(socketPath)) << "the program has no companion socket; " << log_.toStdString();
    ASSERT_EQ(QFileInfo(socketPath).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions()) << "the socket is open to others";
    ASSERT_EQ(chmod(QFile::encodeName(RuntimeFolder()).constData(), 0711), 0);
    ASSERT_EQ(chmod(QFile::encodeName(socketPath).constData(), 0666), 0);
    EXPECT_EQ(ConnectAsNobody(socketPath), Stranger::ClosedUnanswered);

    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder());
    host.setProcessEnvironment(environment);
    host.setChildProcessModifier([uid, gid] {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(126);
    });
    host.start(Companion, {ExtensionPage(QString())});
    ASSERT_TRUE(host.waitForStarted(5000));
    const QByteArray ping = R"({"type":"ping"})";
    const uint32_t length = uint32_t(ping.size());
    host.write(QByteArray(reinterpret_cast<const char*>(&length), sizeof length) + ping);
    host.closeWriteChannel();
    ASSERT_TRUE(host.waitForFinished(20000));
    const QByteArray answer = host.readAllStandardOutput();
    ASSERT_GT(answer.size(), qsizetype(sizeof length)) << host.readAllStandardError().toStdString();
    const QJsonObject status = QJsonDocument::fromJson(answer.mid(sizeof length)).object();
    EXPECT_EQ(status.value(QStringLiteral("type")).toString(), QStringLiteral("status"));
    EXPECT_EQ(status.value(QStringLiteral("reachable")), QJsonValue(false)) << answer.toStdString();
    // Refused for its owner, not for want of a program.
    EXPECT_TRUE(status.value(QStringLiteral("message")).toString().contains(QStringLiteral("another user")))
        << answer.toStdString();
    // The program is still there for its own user.
    EXPECT_EQ(program_.state(), QProcess::Running);
    CloseProgram(false);
}

} // namespace
