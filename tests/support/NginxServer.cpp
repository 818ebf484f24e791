/*
 * Runs a private nginx for tests. Calls made before Start() only record settings: rate limits,
 * redirects, header requirements, cookies, content types and https. Start() then picks free ports,
 * makes a certificate when https is on, and writes one nginx.conf assembled from those records
 * into the temporary folder. It launches nginx in the foreground as a single process and waits
 * until the http port accepts connections. AddFile writes straight into the root folder, and
 * Url/HttpsUrl use the ports chosen at Start(). The destructor stops the process, going from
 * terminate to kill.
 */
#include "NginxServer.h"

#include "Loopback.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <sys/socket.h>

namespace {

// A port that was free a moment ago.
uint16_t FreePort()
{
    // Binding to port 0 lets the kernel pick a free port. The probe closes on return, so the port
    // is only likely to be free when nginx binds it later. Returns 0 when the bind fails.
    const Loopback::Descriptor probe(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address = Loopback::Address(0);
    if (bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return 0;
    return Loopback::PortOf(probe.get());
}

// Searches PATH first, then /usr/sbin and /usr/bin, which are often outside an ordinary user's
// PATH. Returns empty when neither search finds the program.
QString FindProgram(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

QString NginxProgram()
{
    return FindProgram(QStringLiteral("nginx"));
}

} // namespace

NginxServer::NginxServer()
{
    // Creates the served root up front, so the config's root directive and AddFile both point at
    // an existing folder even before any file is added.
    QDir(folder_.path()).mkpath(QStringLiteral("root"));
}

NginxServer::~NginxServer()
{
    // Asks the process to stop and gives it five seconds. After that it kills the process and
    // waits again, so the process is reaped before the members, including the temporary folder it
    // uses, are destroyed.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
}

QString NginxServer::Root() const
{
    return folder_.filePath(QStringLiteral("root"));
}

QByteArray NginxServer::AddFile(const QString& path, qint64 size, uint32_t seed)
{
    // The content comes from a 32-bit linear congruential step started from a scrambled seed,
    // keeping the top byte of each state. The same size and seed always give the same bytes, so a
    // test can compare a download with the returned copy.
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t state = seed * 2654435761u + 1;
    for (qint64 index = 0; index < size; ++index) {
        state = state * 1664525u + 1013904223u;
        bytes[index] = static_cast<char>(state >> 24);
    }
    const QString file = Root() + QLatin1Char('/') + path;
    // Creates the intermediate folders, so a path like "slow/a.bin" works without preparing "slow"
    // first. If the file cannot be opened, nothing is written, but the bytes are still returned.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
    return bytes;
}

QString NginxServer::Url(const QString& path) const
{
    // port_ stays 0 until Start() has run, so the URL only points at the server afterwards.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

void NginxServer::LimitRate(const QString& folder, int bytesPerSecond)
{
    // Only recorded here. writeConfig turns each entry into a location block during Start(), so
    // calls after Start() do not change the running server.
    rateLimits_.push_back({folder, bytesPerSecond});
}

void NginxServer::Redirect(const QString& from, const QString& to)
{
    redirects_.push_back({from, to});
}

void NginxServer::SetCookie(const QString& name, const QString& value)
{
    // Stored as name=value. cookieHeaders adds the Path attribute when the config is written.
    cookies_.append(name + QLatin1Char('=') + value);
}

void NginxServer::RequireHeader(const QString& folder, const QString& variable, const QString& value)
{
    requirements_.push_back({folder, variable, value});
}

void NginxServer::ServeWebTypes()
{
    webTypes_ = true;
}

void NginxServer::EnableHttps()
{
    https_ = true;
}

QString NginxServer::HttpsUrl(const QString& path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(httpsPort_).arg(path);
}

QString NginxServer::CertificateFile() const
{
    return folder_.filePath(QStringLiteral("certificate.pem"));
}

// A key and a self-signed certificate for 127.0.0.1, valid for two days.
bool NginxServer::makeCertificate()
{
    // A single openssl req -x509 run makes both the key and the self-signed certificate. -nodes
    // leaves the key unencrypted so nginx can load it without a passphrase. The subjectAltName IP
    // entry lets clients that check the address match 127.0.0.1.
    const QString program = FindProgram(QStringLiteral("openssl"));
    if (program.isEmpty()) {
        error_ = QStringLiteral("openssl is not installed");
        return false;
    }
    QProcess openssl;
    openssl.start(program, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                            QStringLiteral("-keyout"), folder_.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                            CertificateFile(), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // A timeout, a crash and a nonzero exit all count as failure. openssl's stderr is kept in
    // error_ for the test to report.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        error_ = QStringLiteral("openssl could not make a certificate: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}

QString NginxServer::httpsServer() const
{
    if (!https_)
        return {};
    // A second server block with the same root and the same header-requirement locations as the
    // http server, so a protected folder refuses requests over either scheme.
    return QStringLiteral("  server {\n"
                          "    listen 127.0.0.1:%1 ssl;\n"
                          "    ssl_certificate %2;\n"
                          "    ssl_certificate_key %3;\n"
                          "    root %4;\n"
                          "%5"
                          "  }\n")
        .arg(httpsPort_)
        .arg(CertificateFile(), folder_.filePath(QStringLiteral("key.pem")), Root(), requiredHeaderLocations());
}

QString NginxServer::httpsRedirect() const
{
    if (!https_)
        return {};
    return QStringLiteral("    location ~ ^/secure(/.*)$ { return 302 https://127.0.0.1:%1$1$is_args$args; }\n").arg(httpsPort_);
}

QString NginxServer::rateLimitLocations() const
{
    QString locations;
    for (const RateLimit& limit : rateLimits_)
        locations += QStringLiteral("    location /%1/ { limit_rate %2; }\n")
                         .arg(limit.folder)
                         .arg(limit.bytesPerSecond);
    return locations;
}

QString NginxServer::redirectLocations() const
{
    QString locations;
    for (const Redirection& redirect : redirects_)
        locations += QStringLiteral("    location = %1 { return 302 %2; }\n").arg(redirect.from, redirect.to);
    return locations;
}

QString NginxServer::requiredHeaderLocations() const
{
    QString locations;
    for (const Requirement& required : requirements_)
        locations += QStringLiteral("    location /%1/ { if ($%2 != \"%3\") { return 403; } }\n")
                         .arg(required.folder, required.variable, required.value);
    return locations;
}

// "always": error answers set the cookie too, as the pages' own do.
QString NginxServer::cookieHeaders() const
{
    QString headers;
    for (const QString& cookie : cookies_)
        headers += QStringLiteral("  add_header Set-Cookie \"%1; Path=/\" always;\n").arg(cookie);
    return headers;
}

QString NginxServer::contentTypes() const
{
    // Without this block, default_type in writeConfig applies to every file, since no other types
    // are configured.
    if (!webTypes_)
        return {};
    return QStringLiteral("  types {\n"
                          "    text/html html;\n"
                          "    text/css css;\n"
                          "    text/javascript js;\n"
                          "    image/png png;\n"
                          "    video/mp4 mp4;\n"
                          "    video/x-flv flv;\n"
                          "    audio/mpeg mp3;\n"
                          "    audio/x-ms-wma wma;\n"
                          "  }\n");
}

QString NginxServer::writeConfig()
{
    // Every path nginx writes to (pid, error log, temp folders) lies under the temporary folder,
    // so no system location or privilege is needed. "daemon off" and "master_process off" keep
    // nginx as the one process QProcess started, so terminating it stops serving. The
    // three-argument arg() fills %3, %4 and %5 in a single pass. /go/clip always redirects to
    // /media/clip.flv, whatever Redirect calls were made.
    const QString prefix = folder_.path();
    const QString config = prefix + QStringLiteral("/nginx.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral(
                   "daemon off;\n"
                   "master_process off;\n"
                   "pid %1/nginx.pid;\n"
                   "error_log %1/error.log;\n"
                   "events { worker_connections 64; }\n"
                   "http {\n"
                   "  access_log off;\n"
                   "  client_body_temp_path %1/body;\n"
                   "  proxy_temp_path %1/proxy;\n"
                   "  fastcgi_temp_path %1/fastcgi;\n"
                   "  uwsgi_temp_path %1/uwsgi;\n"
                   "  scgi_temp_path %1/scgi;\n"
                   "%5"
                   "  default_type application/octet-stream;\n"
                   "  server {\n"
                   "    listen 127.0.0.1:%2;\n"
                   "    root %1/root;\n"
                   "    location = /go/clip { return 302 /media/clip.flv; }\n"
                   "%3"
                   "  }\n"
                   "%4"
                   "}\n")
                   .arg(prefix)
                   .arg(port_)
                   .arg(httpsRedirect() + rateLimitLocations() + redirectLocations() + requiredHeaderLocations(), httpsServer(),
                        contentTypes() + cookieHeaders())
                   .toUtf8());
    return config;
}

bool NginxServer::Start()
{
    const QString program = NginxProgram();
    if (program.isEmpty()) {
        error_ = QStringLiteral("nginx is not installed");
        return false;
    }
    // Ports are chosen anew at each Start().
    port_ = FreePort();
    if (https_) {
        // Retried until it differs from the http port. The probe for port_ is already closed, so
        // the kernel may hand out the same port again.
        do
            httpsPort_ = FreePort();
        while (httpsPort_ == port_);
        // The certificate must exist before the config is used, because nginx reads it at startup.
        if (!makeCertificate())
            return false;
    }
    const QString config = writeConfig();
    // nginx's stderr appears in the test's own output, so startup complaints show up in the log.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -p sets the prefix to the temporary folder and -c points at the generated config.
    process_.start(program, {QStringLiteral("-p"), folder_.path(), QStringLiteral("-c"), config});
    if (!process_.waitForStarted(5000)) {
        error_ = process_.errorString();
        return false;
    }
    // Ready once it accepts a connection.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
        // Up to 100 tries, each a 100 ms connect plus a 50 ms pause, which is about 15 seconds at
        // most.
        if (probe.waitForConnected(100))
            return true;
        // An nginx that has exited (for example, bad config or a taken port) ends the wait early;
        // its complaints are in error.log in the folder.
        if (process_.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    error_ = QStringLiteral("nginx did not start listening on port %1").arg(port_);
    return false;
}
