// Faults in the middle of the download list's jobs. Each case starts four
// jobs that keep downloading from the private nginx, then the faulty job in
// the fifth slot and one more job that has to wait, as the window starts
// them (folder, name, URL, format text and the size the offer announced).
// Whatever the fault, the faulty row must end with the text that tells it,
// free its slot so that the waiting job starts and finishes, and leave on
// disk nothing that is not what its row says.
#include "convert/StandIn.h"
#include "download/DownloadList.h"
#include "download/DownloadScheduler.h"
#include "download/StatusText.h"
#include "support/FlashMovie.h"
#include "support/Loopback.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int TransferMs = 20000;
constexpr int ConversionMs = 60000;

// The four jobs that hold their slots: large files sent slowly, still under
// way long after the slowest fault (the 60 s without data) has shown.
constexpr int Fillers = 4;
constexpr qint64 FillerBytes = 2 << 20;
constexpr int FillerRate = 8192;

// The faulty job's file, and the waiting one's.
constexpr qint64 ClipBytes = 300000;
constexpr qint64 NextBytes = 300000;
const QString NextFinished = QStringLiteral("Finished!  0.29MB");

// Sent at about 100 KB a second, so that a transfer is under way for seconds.
constexpr qint64 PacedBytes = 600000;
constexpr int PacedRate = 100000;

// A disk smaller than the paced file.
constexpr qint64 SmallDiskBytes = 256 * 1024;
const QString SmallDisk = QStringLiteral("size=256k");

const QString NoConversion = QStringLiteral("Original Format(No Conversion)(*.flv)");
const QString DivX = QStringLiteral("AVI - DivX Video (*.avi)");

QByteArray Head(qint64 length, const QByteArray& fields = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: " + QByteArray::number(length) + "\r\n"
        + fields + "\r\n";
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The bytes the gzip program makes of bytes.
QByteArray Gzipped(const QByteArray& bytes)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    gzip.write(bytes);
    gzip.closeWriteChannel();
    gzip.waitForFinished(30000);
    return gzip.readAllStandardOutput();
}

// A port on 127.0.0.1 that refuses every connection while the test holds it:
// bound, never listening.
class RefusingPort {
public:
    RefusingPort()
        : socket_(socket(AF_INET, SOCK_STREAM, 0))
    {
        const sockaddr_in address = Loopback::Address(0);
        bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(Loopback::PortOf(socket_.get())).arg(path);
    }

private:
    Loopback::Descriptor socket_;
};

// Answers one request with the given bytes, keeps the connection open, and
// on Reset breaks it off with a TCP reset (no orderly close).
class ResettingServer {
public:
    explicit ResettingServer(const QByteArray& answer)
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, answer] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                    if (socket->readAll().contains("\r\n\r\n"))
                        socket->write(answer);
                });
                connection_ = socket;
            }
        });
    }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    void Reset()
    {
        if (!connection_)
            return;
        const linger abortive {1, 0};
        setsockopt(int(connection_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        connection_->abort();
    }

private:
    QTcpServer server_;
    QPointer<QTcpSocket> connection_;
};

// A tmpfs mounted over a folder (only root may), unmounted when it goes.
class TmpfsMount {
public:
    TmpfsMount(const QString& folder, const QString& options)
        : folder_(folder)
    {
        mounted_ = QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                      QStringLiteral("tmpfs"), folder})
            == 0;
    }
    ~TmpfsMount()
    {
        if (mounted_ && QProcess::execute(QStringLiteral("umount"), {folder_}) != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return mounted_; }
    bool MakeReadOnly()
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,ro"), folder_})
            == 0;
    }

private:
    QString folder_;
    bool mounted_ = false;
};

// The processes this test started that run program, from /proc.
QList<pid_t> ChildrenRunning(const QString& program)
{
    QList<pid_t> found;
    const QString wanted = QFileInfo(program).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == getpid()
            && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == wanted)
            found.append(pid);
    }
    return found;
}

// Any process, ours or not, whose command line names something in folder: a
// transcoder or a download that outlived its job.
QStringList ProcessesNaming(const QString& folder)
{
    QStringList found;
    const QByteArray name = QFile::encodeName(folder);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number || pid == getpid())
            continue;
        QByteArray command = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command.contains(name))
            found.append(QString::fromLocal8Bit(command.replace('\0', ' ')));
    }
    return found;
}

// The served files, made once for all cases.
struct Served {
    std::unique_ptr<NginxServer> nginx;
    QByteArray next;
    QByteArray clip;
    QByteArray paced;
    QByteArray movie;
};

Served* served = nullptr;

// The window's list of one case: the jobs, the servers they fetch from, the
// folder the faulty job saves into ("jobs", perhaps a small disk of its own)
// and the one the others save into.
struct Matrix {
    QString Folder() const { return root.filePath(QStringLiteral("jobs")); }
    QString InFolder(const QString& name) const { return Folder() + QLatin1Char('/') + name; }
    QString Side(const QString& name) const { return side.filePath(name); }

    // The offer window's Start: the folder as SafeFolderPath leaves it, the
    // name with its extension, the format text and the size the offer showed.
    QString Offer(const QString& folder, const QString& name, const QString& url, const QString& convertType,
                  qint64 announced)
    {
        return scheduler.StartNew({folder + QLatin1Char('/'), name, url, convertType, announced}, QTime::currentTime());
    }

    QString Status(const QString& key) const
    {
        const std::optional<DownloadRow> row = list.Find(key);
        return row ? row->Status : QStringLiteral("(no row)");
    }
    QString Name(const QString& key) const
    {
        const std::optional<DownloadRow> row = list.Find(key);
        return row ? row->Name : QStringLiteral("(no row)");
    }
    qint64 Received() const
    {
        DownloadJob* job = scheduler.ConvertForms(faulty);
        return job ? job->Downloader2().Received() : -1;
    }
    QStringList Entries() const
    {
        return QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                        QDir::Name);
    }
    void Mount(const QString& options)
    {
        mount.emplace(Folder(), options);
        ASSERT_TRUE(mount->Mounted()) << "mount -t tmpfs -o " << options.toStdString();
    }

    ScriptedHttpServer scripted;
    StandIn standIn;
    QTemporaryDir side;
    QTemporaryDir root;
    // Unmounted once the jobs are gone, before its folder is removed.
    std::optional<TmpfsMount> mount;
    std::optional<ResettingServer> resetting;
    std::optional<RefusingPort> refusing;
    DownloadList list;
    DownloadScheduler scheduler {list};
    QStringList fillers;
    QString faulty;
    QString queued;
};

// What the faulty job is asked to fetch.
struct Fault {
    QString url;
    QString fileName = QStringLiteral("clip.flv");
    QString convertType = NoConversion;
    qint64 announced = ClipBytes;
};

struct FaultCase {
    const char* name;
    // Sets the fault up.
    std::function<void(Matrix&, Fault&)> arrange;
    // Breaks the running job, for faults that come from outside the answer.
    std::function<void(Matrix&)> during;
    // The faulty row's last text.
    QString status;
    // What its folder holds then.
    std::function<void(Matrix&)> onDisk;
    int limitMs = TransferMs;
    bool needsRoot = false;
};

void PrintTo(const FaultCase& test, std::ostream* out)
{
    *out << test.name;
}

void Nothing(Matrix&) {}

void NothingSaved(Matrix& m)
{
    EXPECT_EQ(m.Entries(), QStringList());
}

// Only the first bytes of the file, as many as arrived.
void ExpectPart(Matrix& m, const QByteArray& whole, qint64 bytes)
{
    EXPECT_EQ(m.Entries(), QStringList {QStringLiteral("clip.flv")});
    const QByteArray saved = ReadAll(m.InFolder(QStringLiteral("clip.flv")));
    EXPECT_EQ(saved.size(), bytes);
    EXPECT_TRUE(saved == whole.left(bytes)) << "the part saved is the start of the file";
}

// An answer of the scripted server for /clip.flv.
std::function<void(Matrix&, Fault&)> Answer(const QByteArray& bytes,
                                             ScriptedHttpServer::Then then = ScriptedHttpServer::Then::Close)
{
    return [bytes, then](Matrix& m, Fault& fault) {
        m.scripted.Route(QStringLiteral("/clip.flv"), bytes, then);
        fault.url = m.scripted.Url(QStringLiteral("/clip.flv"));
    };
}

std::function<void(Matrix&, Fault&)> RedirectTo(const QString& location)
{
    return [location](Matrix& m, Fault& fault) {
        m.scripted.RouteRedirect(QStringLiteral("/clip.flv"), location);
        fault.url = m.scripted.Url(QStringLiteral("/clip.flv"));
    };
}

QString RedirectRefused(const QString& location, const QString& scheme)
{
    return QStringLiteral("Failed! Redirected to %1. Only http and https addresses are downloaded, not %2: addresses")
        .arg(location, scheme);
}

// The movie, converted by Debian's ffmpeg through the adapter.
void RealMovie(Matrix& m, Fault& fault)
{
    m.scheduler.setApplicationDirectory(QStringLiteral(STRANDLE_BIN_DIR));
    fault.url = served->nginx->Url(QStringLiteral("/media/movie.flv"));
    fault.fileName = QStringLiteral("movie.flv");
    fault.convertType = DivX;
    fault.announced = served->movie.size();
}

// The download is kept whole and named again; no converted file is there.
void MovieKept(Matrix& m, const QStringList& entries)
{
    EXPECT_EQ(m.Name(m.faulty), "movie.flv");
    EXPECT_EQ(m.Entries(), entries);
    EXPECT_TRUE(ReadAll(m.InFolder(QStringLiteral("movie.flv"))) == served->movie);
}

const QByteArray StandInScript = "out Duration: 00:00:10.00\\n\nout time=3.00\\n\nsleep 30000\n";

const FaultCase Cases[] = {
    {"RefusedConnection",
     [](Matrix& m, Fault& fault) {
         m.refusing.emplace();
         fault.url = m.refusing->Url(QStringLiteral("/clip.flv"));
     },
     Nothing, QStringLiteral("Failed! Connection refused"), NothingSaved},

    {"ResetMidBody",
     [](Matrix& m, Fault& fault) {
         m.resetting.emplace(Head(ClipBytes) + served->clip.left(100000));
         fault.url = m.resetting->Url(QStringLiteral("/clip.flv"));
     },
     [](Matrix& m) {
         WAIT_UNTIL(m.Received() == 100000, TransferMs);
         m.resetting->Reset();
     },
     QStringLiteral("Failed! The server closed the connection before the whole file arrived"),
     [](Matrix& m) { ExpectPart(m, served->clip, 100000); }},

    // The limit is the reader's fixed 60 s: the scheduler starts each
    // transfer at once and offers no way to shorten it.
    {"StallBeyondTheLimit", Answer(Head(ClipBytes) + QByteArray(10000, 's'), ScriptedHttpServer::Then::Stall), Nothing,
     QStringLiteral("Failed! No data arrived for 60 seconds"),
     [](Matrix& m) { ExpectPart(m, QByteArray(10000, 's'), 10000); },
     90000},

    // What follows the announced length is no part of the file.
    {"BodyLongerThanAnnounced", [](Matrix& m, Fault& fault) {
         Answer(Head(ClipBytes) + served->clip + QByteArray(20000, 'x'))(m, fault);
     },
     Nothing, QStringLiteral("Finished!  0.29MB"),
     [](Matrix& m) { ExpectPart(m, served->clip, ClipBytes); }},

    // Without a length the answer ends with the connection: all of it is the
    // file, more than the offer said.
    {"BodyLongerThanTheOfferWithoutLength",
     [](Matrix& m, Fault& fault) {
         const QByteArray longer = served->clip + served->clip.left(100000);
         Answer("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + longer)(m, fault);
     },
     Nothing, QStringLiteral("Finished!  0.38MB"),
     [](Matrix& m) { ExpectPart(m, served->clip + served->clip.left(100000), ClipBytes + 100000); }},

    {"ShortBody", [](Matrix& m, Fault& fault) { Answer(Head(ClipBytes) + served->clip.left(200000))(m, fault); },
     Nothing, QStringLiteral("Failed! The server closed the connection before the whole file arrived"),
     [](Matrix& m) { ExpectPart(m, served->clip, 200000); }},

    {"ShortBodyWithoutLength",
     [](Matrix& m, Fault& fault) {
         Answer("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + served->clip.left(1000))(m, fault);
     },
     Nothing, QStringLiteral("Failed! The server sent 1000 of the 300000 bytes it announced"),
     [](Matrix& m) { ExpectPart(m, served->clip, 1000); }},

    // The request asked for the file as it is: a packed answer is refused,
    // never saved as if it were the file.
    {"GzipDespiteIdentity",
     [](Matrix& m, Fault& fault) {
         const QByteArray packed = Gzipped(served->clip);
         ASSERT_FALSE(packed.isEmpty());
         Answer(Head(packed.size(), "Content-Encoding: gzip\r\n") + packed)(m, fault);
         fault.announced = packed.size();
     },
     Nothing, QStringLiteral("Failed! The server sent the file packed (gzip) although it was asked for it as it is"),
     NothingSaved},

    {"RedirectToFtp", RedirectTo(QStringLiteral("ftp://127.0.0.1/clip.flv")), Nothing,
     RedirectRefused(QStringLiteral("ftp://127.0.0.1/clip.flv"), QStringLiteral("ftp")), NothingSaved},

    {"RedirectToFile", RedirectTo(QStringLiteral("file:///etc/passwd")), Nothing,
     RedirectRefused(QStringLiteral("file:///etc/passwd"), QStringLiteral("file")), NothingSaved},

    {"RedirectToAnUnreachableHost",
     [](Matrix& m, Fault& fault) {
         m.refusing.emplace();
         RedirectTo(m.refusing->Url(QStringLiteral("/clip.flv")))(m, fault);
     },
     Nothing, QStringLiteral("Failed! Connection refused"), NothingSaved},

    // The disk fills up part-way: the file keeps what was written whole.
    {"DiskFull",
     [](Matrix& m, Fault& fault) {
         m.Mount(SmallDisk);
         fault.url = served->nginx->Url(QStringLiteral("/paced/clip.flv"));
         fault.announced = PacedBytes;
     },
     Nothing, QStringLiteral("Failed! No space left on device"),
     [](Matrix& m) {
         EXPECT_EQ(m.Entries(), QStringList {QStringLiteral("clip.flv")});
         const QByteArray saved = ReadAll(m.InFolder(QStringLiteral("clip.flv")));
         EXPECT_GT(saved.size(), 0);
         EXPECT_LE(saved.size(), SmallDiskBytes);
         EXPECT_TRUE(saved == served->paced.left(saved.size())) << "the part saved is the start of the file";
     },
     TransferMs, true},

    {"FolderDeletedMidTransfer",
     [](Matrix&, Fault& fault) {
         fault.url = served->nginx->Url(QStringLiteral("/paced/clip.flv"));
         fault.announced = PacedBytes;
     },
     [](Matrix& m) {
         WAIT_UNTIL(m.Received() > 0, TransferMs);
         ASSERT_TRUE(QDir(m.Folder()).removeRecursively());
     },
     QStringLiteral("Failed! The file was deleted while it was written"),
     [](Matrix& m) { EXPECT_FALSE(QFileInfo::exists(m.Folder())) << "nothing made the folder again"; }},

    // The stand-in transcoder reports a third of the work and is killed.
    {"TranscoderKilled",
     [](Matrix& m, Fault& fault) {
         m.scheduler.setApplicationDirectory(m.standIn.Directory());
         QFile script(served->nginx->Root() + QStringLiteral("/media/script.flv"));
         ASSERT_TRUE(script.open(QIODevice::WriteOnly));
         script.write(StandInScript);
         fault.url = served->nginx->Url(QStringLiteral("/media/script.flv"));
         fault.convertType = DivX;
         fault.announced = StandInScript.size();
     },
     [](Matrix& m) {
         WAIT_UNTIL(m.Status(m.faulty) == QString("Convertting (30%)"), ConversionMs);
         const QList<pid_t> transcoders = ChildrenRunning(m.standIn.Path(QStringLiteral("avformat.dll")));
         ASSERT_EQ(transcoders.size(), 1);
         ASSERT_EQ(kill(transcoders[0], SIGKILL), 0);
     },
     QStringLiteral("Failed! the transcoder was ended"),
     [](Matrix& m) {
         EXPECT_EQ(m.Name(m.faulty), "clip.flv");
         EXPECT_TRUE(ReadAll(m.InFolder(QStringLiteral("clip.flv"))) == StandInScript) << "the download is kept whole";
         // What the transcoder wrote before it was killed may stay; no row
         // names it.
         EXPECT_TRUE(m.Entries() == QStringList {QStringLiteral("clip.flv")}
                     || m.Entries() == (QStringList {QStringLiteral("clip.flv"), QStringLiteral("clipC.avi")}))
             << m.Entries().join(' ').toStdString();
     },
     ConversionMs},

    // The download arrives, then its folder can no longer be written.
    {"ConvertedFileFolderReadOnly",
     [](Matrix& m, Fault& fault) {
         m.Mount(QStringLiteral("size=64m"));
         RealMovie(m, fault);
         QObject::connect(&m.scheduler, &DownloadScheduler::Saved, &m.scheduler, [&m](const QString& key) {
             if (key == m.faulty) {
                 EXPECT_TRUE(m.mount->MakeReadOnly());
             }
         });
     },
     Nothing, QStringLiteral("Failed! the transcoder ended with status 1"),
     [](Matrix& m) { MovieKept(m, {QStringLiteral("movie.flv")}); }, ConversionMs, true},

    {"ConvertedFileNameTakenByAFolder",
     [](Matrix& m, Fault& fault) {
         ASSERT_TRUE(QDir().mkpath(m.InFolder(QStringLiteral("movieC.avi"))));
         RealMovie(m, fault);
     },
     Nothing, QStringLiteral("Failed! the transcoder ended with status 1"),
     [](Matrix& m) {
         MovieKept(m, {QStringLiteral("movie.flv"), QStringLiteral("movieC.avi")});
         EXPECT_TRUE(QFileInfo(m.InFolder(QStringLiteral("movieC.avi"))).isDir());
         EXPECT_TRUE(QDir(m.InFolder(QStringLiteral("movieC.avi"))).isEmpty());
     },
     ConversionMs},

    // A transcoder that says it succeeded although the name it had to write
    // is a folder: the folder is no converted file.
    {"ConvertedFileNameTakenByAFolderAndTheTranscoderSaysItSucceeded",
     [](Matrix& m, Fault& fault) {
         ASSERT_TRUE(QDir().mkpath(m.InFolder(QStringLiteral("clipC.avi"))));
         m.scheduler.setApplicationDirectory(m.standIn.Directory());
         fault.url = m.scripted.Url(QStringLiteral("/clip.flv"));
         m.scripted.RouteBody(QStringLiteral("/clip.flv"), "exit 0\n");
         fault.convertType = DivX;
         fault.announced = 7;
     },
     Nothing, QStringLiteral("Failed! the transcoder left no converted file"),
     [](Matrix& m) {
         EXPECT_EQ(m.Name(m.faulty), "clip.flv");
         EXPECT_EQ(m.Entries(), (QStringList {QStringLiteral("clip.flv"), QStringLiteral("clipC.avi")}));
         EXPECT_EQ(ReadAll(m.InFolder(QStringLiteral("clip.flv"))), "exit 0\n") << "the download is kept";
         EXPECT_TRUE(QDir(m.InFolder(QStringLiteral("clipC.avi"))).isEmpty());
     },
     ConversionMs},
};

class JobFaultMatrixTest : public testing::TestWithParam<FaultCase> {
protected:
    static void SetUpTestSuite()
    {
        served = new Served;
        served->nginx = std::make_unique<NginxServer>();
        served->nginx->LimitRate(QStringLiteral("slow"), FillerRate);
        served->nginx->LimitRate(QStringLiteral("paced"), PacedRate);
        if (!served->nginx->Start())
            FAIL() << served->nginx->error().toStdString();
        served->nginx->AddFile(QStringLiteral("slow/filler.flv"), FillerBytes, 2);
        served->next = served->nginx->AddFile(QStringLiteral("media/next.flv"), NextBytes, 3);
        served->clip = served->nginx->AddFile(QStringLiteral("media/clip.flv"), ClipBytes, 4);
        served->paced = served->nginx->AddFile(QStringLiteral("paced/clip.flv"), PacedBytes, 5);
        MakeFlashMovie(served->nginx->Root() + QStringLiteral("/media/movie.flv"), 3);
        served->movie = ReadAll(served->nginx->Root() + QStringLiteral("/media/movie.flv"));
    }

    static void TearDownTestSuite()
    {
        delete served;
        served = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(served, nullptr);
        ASSERT_TRUE(QDir().mkpath(m.Folder()));
    }

    // Four jobs that keep downloading, the faulty one in the fifth slot, and
    // one that waits for a slot.
    void StartBehindFillers(const Fault& fault)
    {
        for (int index = 0; index < Fillers; ++index)
            m.fillers.append(m.Offer(m.side.path(), QStringLiteral("fill%1.flv").arg(index),
                                     served->nginx->Url(QStringLiteral("/slow/filler.flv")), NoConversion, FillerBytes));
        m.faulty = m.Offer(m.Folder(), fault.fileName, fault.url, fault.convertType, fault.announced);
        m.queued = m.Offer(m.side.path(), QStringLiteral("next.flv"), served->nginx->Url(QStringLiteral("/media/next.flv")),
                           NoConversion, NextBytes);
        EXPECT_EQ(m.Status(m.faulty), "Connectting...");
        EXPECT_EQ(m.Status(m.queued), "Waitting...");
        EXPECT_EQ(m.scheduler.ProcessCount(), 5);
    }

    Matrix m;
};

TEST_P(JobFaultMatrixTest, TheRowTellsTheFaultTheQueueMovesOnAndTheDiskHoldsWhatTheRowSays)
{
    const FaultCase& test = GetParam();
    if (test.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    Fault fault;
    test.arrange(m, fault);
    ASSERT_FALSE(HasFatalFailure());
    QSignalSpy ended(&m.scheduler, &DownloadScheduler::JobEnded);
    QSignalSpy queueStarted(&m.scheduler, &DownloadScheduler::QueueStarted);
    StartBehindFillers(fault);
    test.during(m);
    ASSERT_FALSE(HasFatalFailure());

    const auto endedKeys = [&ended] {
        QStringList keys;
        for (const QList<QVariant>& signal : ended)
            keys.append(signal[0].toString());
        return keys;
    };
    WAIT_UNTIL(endedKeys().contains(m.faulty), test.limitMs);
    const QString status = m.Status(m.faulty);
    if (!test.status.isEmpty()) {
        EXPECT_EQ(status.toStdString(), test.status.toStdString());
    }
    EXPECT_FALSE(StatusText::IsBusy(status)) << status.toStdString();
    EXPECT_FALSE(StatusText::IsWaiting(status)) << status.toStdString();
    EXPECT_EQ(m.scheduler.ConvertForms(m.faulty), nullptr);

    // Its slot went to the waiting job, which finishes; the others still run.
    WAIT_UNTIL(m.Status(m.queued) == NextFinished, TransferMs);
    ASSERT_EQ(queueStarted.size(), 1);
    EXPECT_EQ(queueStarted[0][0].toString(), served->nginx->Url(QStringLiteral("/media/next.flv")));
    EXPECT_TRUE(ReadAll(m.Side(QStringLiteral("next.flv"))) == served->next);
    EXPECT_EQ(m.scheduler.ProcessCount(), Fillers);
    for (const QString& filler : std::as_const(m.fillers))
        EXPECT_NE(m.scheduler.ConvertForms(filler), nullptr) << m.Status(filler).toStdString();
    EXPECT_EQ(endedKeys(), (QStringList {m.faulty, m.queued}));

    test.onDisk(m);
    EXPECT_EQ(ProcessesNaming(m.Folder()), QStringList()) << "no transcoder outlives its job";

    m.scheduler.Shutdown();
    for (const QString& filler : std::as_const(m.fillers))
        EXPECT_EQ(m.Status(filler), "Cancelled!");
    EXPECT_EQ(m.scheduler.ProcessCount(), 0);
    EXPECT_EQ(QDir(m.side.path()).entryList(QDir::Files, QDir::Name),
              (QStringList {"fill0.flv", "fill1.flv", "fill2.flv", "fill3.flv", "next.flv"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, JobFaultMatrixTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

} // namespace
