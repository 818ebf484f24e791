#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

// A private nginx on 127.0.0.1 serving the files of its own temporary folder.
// It runs as one process under the current user, with its own configuration
// and logs; the system's nginx is never touched. It may serve the same files
// over https too, with a certificate made for this server alone, which no
// one trusts unless told to (see TrustedCertificate.h).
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
    // Answers requests for the path `from` with a 302 redirect to the path
    // `to` on the same server, as a media host's short links do. Takes
    // effect with Start().
    void Redirect(const QString& from, const QString& to);
    // Names the content types of web pages and media (text/html, text/css,
    // text/javascript, image/png, video/mp4, audio/mpeg...) by the files'
    // extensions, as a web server does, for a browser to load a page;
    // otherwise every file is application/octet-stream. Takes effect with
    // Start().
    void ServeWebTypes();

    // Sets a cookie on every answer (Set-Cookie), as a site does on its
    // pages. Takes effect with Start().
    void SetCookie(const QString& name, const QString& value);
    // Answers requests under the folder (a path relative to the root) with
    // 403 unless the request's nginx variable (as "cookie_session" or
    // "http_referer") holds exactly the value: a file a site gives only to
    // its own pages' visitors. Takes effect with Start().
    void RequireHeader(const QString& folder, const QString& variable, const QString& value);

    // Serves the files over https as well, on a port of its own, and answers
    // http requests under "/secure" with a redirect to the same path over
    // https without that prefix, as media hosts do. The certificate (for
    // 127.0.0.1, made with the openssl program) is written at Start().
    void EnableHttps();
    // https://127.0.0.1:HTTPS_PORT + path.
    QString HttpsUrl(const QString& path) const;
    // The server's certificate in PEM, to be trusted by a test.
    QString CertificateFile() const;

private:
    struct RateLimit {
        QString folder;
        int bytesPerSecond;
    };
    struct Redirection {
        QString from;
        QString to;
    };
    struct Requirement {
        QString folder;
        QString variable;
        QString value;
    };

    QString writeConfig();
    QString rateLimitLocations() const;
    QString redirectLocations() const;
    QString requiredHeaderLocations() const;
    QString cookieHeaders() const;
    QString contentTypes() const;
    QString httpsRedirect() const;
    QString httpsServer() const;
    bool makeCertificate();

    QTemporaryDir folder_;
    QProcess process_;
    uint16_t port_ = 0;
    bool https_ = false;
    uint16_t httpsPort_ = 0;
    QString error_;
    std::vector<RateLimit> rateLimits_;
    std::vector<Redirection> redirects_;
    std::vector<Requirement> requirements_;
    QStringList cookies_;
    bool webTypes_ = false;
};
