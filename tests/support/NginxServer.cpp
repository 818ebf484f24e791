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
    const Loopback::Descriptor probe(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address = Loopback::Address(0);
    if (bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return 0;
    return Loopback::PortOf(probe.get());
}

QString NginxProgram()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
}

} // namespace

NginxServer::NginxServer()
{
    QDir(folder_.path()).mkpath(QStringLiteral("root"));
}

NginxServer::~NginxServer()
{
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
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t state = seed * 2654435761u + 1;
    for (qint64 index = 0; index < size; ++index) {
        state = state * 1664525u + 1013904223u;
        bytes[index] = static_cast<char>(state >> 24);
    }
    const QString file = Root() + QLatin1Char('/') + path;
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
    return bytes;
}

QString NginxServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

void NginxServer::LimitRate(const QString& folder, int bytesPerSecond)
{
    rateLimits_.push_back({folder, bytesPerSecond});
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

QString NginxServer::writeConfig()
{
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
                   "  default_type application/octet-stream;\n"
                   "  server {\n"
                   "    listen 127.0.0.1:%2;\n"
                   "    root %1/root;\n"
                   "    location = /go/clip { return 302 /media/clip.flv; }\n"
                   "%3"
                   "  }\n"
                   "}\n")
                   .arg(prefix)
                   .arg(port_)
                   .arg(rateLimitLocations())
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
    port_ = FreePort();
    const QString config = writeConfig();
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, {QStringLiteral("-p"), folder_.path(), QStringLiteral("-c"), config});
    if (!process_.waitForStarted(5000)) {
        error_ = process_.errorString();
        return false;
    }
    // Ready once it accepts a connection.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
        if (probe.waitForConnected(100))
            return true;
        if (process_.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    error_ = QStringLiteral("nginx did not start listening on port %1").arg(port_);
    return false;
}
