#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

// A private nginx on 127.0.0.1 serving the files of its own temporary folder.
// It runs as one process under the current user, with its own configuration
// and logs; the system's nginx is never touched.
class NginxServer {
public:
    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Starts serving; false with error() set when nginx is missing or fails.
    bool Start();
    const QString& error() const { return error_; }

    // The folder served at "/".
    QString Root() const;
    // Writes a served file (path relative to the root) and returns its bytes.
    QByteArray AddFile(const QString& path, qint64 size, uint32_t seed = 1);
    // http://127.0.0.1:PORT + path.
    QString Url(const QString& path) const;
    // Sends the files under the folder (a path relative to the root, as
    // "slow") at most bytesPerSecond on each connection, for transfers that
    // must still be running while a test looks at them. Takes effect with
    // Start().
    void LimitRate(const QString& folder, int bytesPerSecond);

private:
    struct RateLimit {
        QString folder;
        int bytesPerSecond;
    };

    QString writeConfig();
    QString rateLimitLocations() const;

    QTemporaryDir folder_;
    QProcess process_;
    uint16_t port_ = 0;
    QString error_;
    std::vector<RateLimit> rateLimits_;
};
