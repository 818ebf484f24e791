// UrlReader over https against the private nginx, with a certificate made for
// the test: trusted, a file arrives byte for byte, straight or through the
// redirect from http to https with which most media hosts answer; untrusted,
// or made out to another name, the read fails and delivers nothing.
#include "platform/UrlReader.h"
#include "support/NginxServer.h"
#include "support/TrustedCertificate.h"
#include "support/WaitUntil.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Everything one read reported.
struct Recorded {
    QByteArray body;
    QList<UrlReadState> completions;
};

class Recorder {
public:
    explicit Recorder(UrlReader& reader)
    {
        QObject::connect(&reader, &UrlReader::UrlReadProgress, [this](const UrlReadState& s) { reads[s.ReadName].body += s.Value; });
        QObject::connect(&reader, &UrlReader::UrlReadComplete, [this](const UrlReadState& s) { reads[s.ReadName].completions.append(s); });
    }

    QMap<QString, Recorded> reads;
};

class UrlReaderHttps : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        nginx = StartedServer();
        stranger = StartedServer();
        if (nginx)
            clip = nginx->AddFile(QStringLiteral("media/clip.flv"), 700'000, 3);
    }
    static void TearDownTestSuite()
    {
        nginx.reset();
        stranger.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(nginx && stranger) << failure.toStdString();
    }

    static std::unique_ptr<NginxServer> StartedServer()
    {
        auto server = std::make_unique<NginxServer>();
        server->EnableHttps();
        if (server->Start())
            return server;
        failure = server->error();
        return nullptr;
    }

    // Reads each URL with one reader and returns what each read reported,
    // keyed by URL.
    static QMap<QString, Recorded> Read(const QStringList& urls)
    {
        UrlReader reader;
        Recorder recorder(reader);
        for (const QString& url : urls) {
            QString error;
            EXPECT_TRUE(reader.BeginUrlRead(url, url, UrlReader::AlwaysFromServer, &error)) << error.toStdString();
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QString& url : urls) {
                    if (recorder.reads[url].completions.isEmpty())
                        return false;
                }
                return true;
            },
            20000))
            << "a read did not end";
        return recorder.reads;
    }

    static inline std::unique_ptr<NginxServer> nginx;
    static inline std::unique_ptr<NginxServer> stranger;
    static inline QByteArray clip;
    static inline QString failure;
};

TEST_F(UrlReaderHttps, FetchesAFileOverHttpsAndFollowsARedirectFromHttpToHttps)
{
    const TrustedCertificate trusted(nginx->CertificateFile());
    ASSERT_TRUE(trusted.loaded());
    const QString direct = nginx->HttpsUrl(QStringLiteral("/media/clip.flv"));
    const QString redirected = nginx->Url(QStringLiteral("/secure/media/clip.flv"));
    const QMap<QString, Recorded> reads = Read({direct, redirected});
    for (const QString& url : {direct, redirected}) {
        SCOPED_TRACE(url.toStdString());
        const Recorded& read = reads[url];
        ASSERT_EQ(read.completions.size(), 1);
        const UrlReadState& end = read.completions.front();
        EXPECT_EQ(end.StatusCode, UrlReader::StatusFinished) << end.Error.toStdString();
        EXPECT_EQ(end.BytesMax, clip.size());
        EXPECT_EQ(end.BytesRead, clip.size());
        EXPECT_TRUE(read.body == clip) << "the bytes differ from the file's";
    }
}

// Verification stays on: a certificate nobody vouched for, one vouched for
// that names another host, and a redirect from http into either, all fail
// without handing over a byte.
TEST_F(UrlReaderHttps, ACertificateThatIsNotTrustedForTheHostFailsTheRead)
{
    const struct {
        const char* name;
        // The certificate the process trusts, none when empty.
        QString trust;
        QString url;
        // A part of the reason the read gives.
        const char* reason;
    } cases[] = {
        {"trusting nothing of the test's", QString(), nginx->HttpsUrl(QStringLiteral("/media/clip.flv")), "untrusted"},
        {"trusting another server's certificate", stranger->CertificateFile(), nginx->HttpsUrl(QStringLiteral("/media/clip.flv")),
         "untrusted"},
        {"redirected from http to an untrusted server", stranger->CertificateFile(),
         nginx->Url(QStringLiteral("/secure/media/clip.flv")), "untrusted"},
        {"a certificate made out to 127.0.0.1, asked for as localhost", nginx->CertificateFile(),
         nginx->HttpsUrl(QStringLiteral("/media/clip.flv")).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")),
         "host name did not match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TrustedCertificate> trusted;
        if (!c.trust.isEmpty()) {
            trusted = std::make_unique<TrustedCertificate>(c.trust);
            ASSERT_TRUE(trusted->loaded());
        }
        const QMap<QString, Recorded> reads = Read({c.url});
        const Recorded& read = reads[c.url];
        ASSERT_EQ(read.completions.size(), 1);
        const UrlReadState& end = read.completions.front();
        EXPECT_EQ(end.StatusCode, UrlReader::StatusFailed);
        EXPECT_TRUE(end.Error.startsWith(QLatin1String("SSL handshake failed")) && end.Error.contains(QLatin1String(c.reason)))
            << end.Error.toStdString();
        EXPECT_TRUE(read.body.isEmpty());
    }
}

} // namespace
