// strandle-scan --download of a media file whose http address redirects to
// https, as most media hosts answer (a capture only ever shows the plain
// http request). The private nginx's certificate is trusted by this test
// process alone: Qt's TLS back-end reads no variable such as SSL_CERT_FILE
// that could hand it to a child, so the trusted run drives the program's
// download queue in this process, and the program itself is run only to see
// that it refuses the certificate nobody vouched for.
#include "ScanDownloads.h"
#include "platform/LinkLayer.h"
#include "support/Frames.h"
#include "support/NginxServer.h"
#include "support/MessageStream.h"
#include "support/PcapWriter.h"
#include "support/TrustedCertificate.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ScanDownloadHttps : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        nginx = std::make_unique<NginxServer>();
        nginx->EnableHttps();
        if (!nginx->Start()) {
            failure = nginx->error();
            nginx.reset();
            return;
        }
        clip = nginx->AddFile(QStringLiteral("media/clip.flv"), 900'000, 4);
    }
    static void TearDownTestSuite() { nginx.reset(); }

    void SetUp() override { ASSERT_TRUE(nginx) << failure.toStdString(); }

    // The http address a browser asks for, answered with a redirect to https.
    static QString Redirecting() { return nginx->Url(QStringLiteral("/secure/media/clip.flv")); }

    static inline std::unique_ptr<NginxServer> nginx;
    static inline QByteArray clip;
    static inline QString failure;
    QTemporaryDir folder;
};

TEST_F(ScanDownloadHttps, SavesAFileThatRedirectsToHttpsWhenTheCertificateIsTrusted)
{
    const TrustedCertificate trusted(nginx->CertificateFile());
    ASSERT_TRUE(trusted.loaded());
    MessageStream messages;
    {
        ScanDownloads downloads(folder.path(), QString(), messages.File());
        ASSERT_TRUE(downloads.Prepare());
        bool finished = false;
        QObject::connect(&downloads, &ScanDownloads::Finished, [&finished] { finished = true; });
        downloads.Offer(Redirecting());
        downloads.InputEnded();
        WAIT_UNTIL(finished, 20000);
        EXPECT_TRUE(downloads.AllSucceeded());
    }
    const QString report = messages.Text();
    EXPECT_EQ(report, QStringLiteral("strandle-scan: saved %1 (900000 bytes)\n").arg(folder.filePath(QStringLiteral("clip.flv"))));
    EXPECT_TRUE(ReadFile(folder.filePath(QStringLiteral("clip.flv"))) == clip) << "the saved bytes differ from the file's";
}

TEST_F(ScanDownloadHttps, TheProgramRefusesACertificateNobodyVouchedFor)
{
    const QString capture = folder.filePath(QStringLiteral("request.pcap"));
    const uint16_t port = uint16_t(QUrl(Redirecting()).port());
    const std::string request = "GET /secure/media/clip.flv HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nUser-Agent: Mozilla/5.0\r\n\r\n";
    PcapWriter pcap(capture.toStdString(), LinkLayer::Ethernet);
    pcap.add(1700000000, 0, Frames::EthernetTcp("127.0.0.1", "127.0.0.1", 40000, port, request));
    ASSERT_TRUE(pcap.close());

    const QString saved = folder.filePath(QStringLiteral("saved"));
    QProcess scan;
    scan.start(QStringLiteral(STRANDLE_BIN_DIR "/strandle-scan"), {capture, QStringLiteral("--download"), saved});
    ASSERT_TRUE(scan.waitForFinished(60000)) << "strandle-scan did not finish";
    const QString err = QString::fromUtf8(scan.readAllStandardError());
    EXPECT_EQ(QString::fromUtf8(scan.readAllStandardOutput()), Redirecting() + QLatin1Char('\n'));
    EXPECT_EQ(err, QStringLiteral("strandle-scan: skipped %1: the size probe failed\n").arg(Redirecting()));
    EXPECT_FALSE(QFile::exists(saved + QStringLiteral("/clip.flv")));
}

} // namespace
