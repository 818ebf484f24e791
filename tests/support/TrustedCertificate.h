#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

// Makes the TLS connections this test process opens from now on trust the
// certificates in a PEM file, for as long as the object lives: a test's own
// server is trusted the way a machine trusts an authority it was given,
// with verification on as always. Requests take the process's default
// configuration when they are made, so the readers that fetch must be
// started while the object lives.
class TrustedCertificate {
public:
    explicit TrustedCertificate(const QString& pemFile)
        : previous_(QSslConfiguration::defaultConfiguration())
        , certificates_(QSslCertificate::fromPath(pemFile, QSsl::Pem))
    {
        QSslConfiguration trusting = previous_;
        trusting.addCaCertificates(certificates_);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(previous_); }
    TrustedCertificate(const TrustedCertificate&) = delete;
    TrustedCertificate& operator=(const TrustedCertificate&) = delete;

    // False when the file held no certificate.
    bool loaded() const { return !certificates_.isEmpty(); }

private:
    QSslConfiguration previous_;
    QList<QSslCertificate> certificates_;
};
