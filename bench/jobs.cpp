// Five downloads at once through the download list as the main window runs
// them: a DownloadList shown in a QTreeView (its repaints are part of the
// cost), the DownloadScheduler, one DownloadJob per URL, no conversion. A
// 10 ms timer measures how late the event loop serves it during the whole
// run, which is what a user feels as a frozen window.
//
// Usage: bench-jobs FOLDER URL BYTES [URL BYTES]...
//   FOLDER  where the files are saved (made when missing); each file is named
//           after the last part of its URL's path
//   BYTES   the size the saved file must have
//        bench-jobs --idle-while PID
//   the same window and timer with nothing to do, until process PID is gone:
//   how late the machine alone makes the timer while other tools run
// Run it with QT_QPA_PLATFORM=offscreen. Prints the wall time (first start to
// last job's end), the timer's largest lateness, peak RSS and each file's
// check. Exit status: 0 every file saved whole, 1 a job failed or a size is
// wrong, 2 usage.
#include "LatenessProbe.h"
#include "PaintCounter.h"
#include "download/DownloadList.h"
#include "download/DownloadScheduler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTime>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

struct Download {
    QString url;
    QString fileName;
    qint64 bytes = 0;
};

// The list as the window shows it, its paints counted.
class ListWindow {
public:
    ListWindow()
    {
        view_.setRootIsDecorated(false);
        view_.setModel(&list_);
        view_.resize(900, 300);
        view_.viewport()->installEventFilter(&paints_);
        view_.show();
    }

    DownloadList& List() { return list_; }
    int Paints() const { return paints_.Paints(); }
    // The first paint loads the fonts, which a window that has been open for
    // a while has long done: the measures start after it.
    void AfterFirstPaint(std::function<void()> task) { paints_.AfterFirstPaint(std::move(task)); }

private:
    DownloadList list_;
    QTreeView view_;
    PaintCounter paints_;
};

// The "no conversion" entry for the file's extension, as the offer window's
// first entry reads.
QString NoConversion(const QString& fileName)
{
    return QStringLiteral("Original Format(No Conversion)(*.%1)").arg(QFileInfo(fileName).suffix());
}

bool ParseDownloads(const QStringList& arguments, QString& folder, std::vector<Download>& downloads)
{
    if (arguments.size() < 4 || arguments.size() % 2 != 0)
        return false;
    folder = QDir(arguments[1]).absolutePath() + QLatin1Char('/');
    for (qsizetype index = 2; index < arguments.size(); index += 2) {
        Download download;
        download.url = arguments[index];
        download.fileName = QUrl(download.url).fileName();
        bool number = false;
        download.bytes = arguments[index + 1].toLongLong(&number);
        if (download.fileName.isEmpty() || !number || download.bytes < 0)
            return false;
        downloads.push_back(download);
    }
    return true;
}

// Every file has its expected size; prints one line per file.
bool CheckFiles(const QString& folder, const std::vector<Download>& downloads)
{
    bool whole = true;
    for (const Download& download : downloads) {
        const QFileInfo file(folder + download.fileName);
        const qint64 size = file.exists() ? file.size() : -1;
        const bool right = size == download.bytes;
        whole = whole && right;
        std::printf("bench-jobs: %s %s: %lld bytes (expected %lld)\n", right ? "ok" : "WRONG",
                    qPrintable(file.filePath()), static_cast<long long>(size), static_cast<long long>(download.bytes));
    }
    return whole;
}

long PeakRssKib()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void PrintFigures(double seconds, const LatenessProbe& lateness, int paints)
{
    std::printf("bench-jobs: wall %.3f s\n", seconds);
    std::printf("bench-jobs: timer late max %.1f ms at %.2f s (%d ticks, %d late by more than %.0f ms)\n",
                lateness.LargestMs(), lateness.LargestAtSeconds(), lateness.Ticks(), lateness.LateTicks(),
                LatenessProbe::LateMs);
    std::printf("bench-jobs: peak rss %ld KiB\n", PeakRssKib());
    std::printf("bench-jobs: %d list paints\n", paints);
}

int RunJobs(const QString& folder, const std::vector<Download>& downloads)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "bench-jobs: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    ListWindow window;
    DownloadScheduler scheduler(window.List());
    int ended = 0;
    int failures = 0;
    int cellChanges = 0;
    QObject::connect(&window.List(), &DownloadList::dataChanged, [&cellChanges] { ++cellChanges; });
    QObject::connect(&scheduler, &DownloadScheduler::Failed, [&failures](const QString&, const QString& path, const QString& reason) {
        std::fprintf(stderr, "bench-jobs: failed %s: %s\n", qPrintable(path), qPrintable(reason));
        ++failures;
    });
    QObject::connect(&scheduler, &DownloadScheduler::Cancelled, [&failures](const QString&, const QString& path, qint64) {
        std::fprintf(stderr, "bench-jobs: cancelled %s\n", qPrintable(path));
        ++failures;
    });
    QObject::connect(&scheduler, &DownloadScheduler::JobEnded, [&] {
        if (++ended == int(downloads.size()))
            QApplication::quit();
    });

    LatenessProbe lateness;
    QElapsedTimer wall;
    window.AfterFirstPaint([&] {
        lateness.Start();
        wall.start();
        for (const Download& download : downloads)
            scheduler.StartNew({folder, download.fileName, download.url, NoConversion(download.fileName)},
                               QTime::currentTime());
    });
    QApplication::exec();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    lateness.Stop();

    PrintFigures(seconds, lateness, window.Paints());
    std::printf("bench-jobs: %d cell changes\n", cellChanges);
    const bool whole = CheckFiles(folder, downloads);
    return failures == 0 && whole ? 0 : 1;
}

// The window and the timer alone, until the process watched is gone (a
// zombie still counts as there: its parent reaps it first).
int IdleWhile(pid_t watched)
{
    ListWindow window;
    LatenessProbe lateness;
    QElapsedTimer wall;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [watched] {
        if (kill(watched, 0) != 0 && errno == ESRCH)
            QApplication::quit();
    });
    window.AfterFirstPaint([&] {
        lateness.Start();
        wall.start();
        watch.start(50);
    });
    QApplication::exec();
    lateness.Stop();
    PrintFigures(double(wall.nsecsElapsed()) / 1e9, lateness, window.Paints());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--idle-while")) {
        bool number = false;
        const pid_t watched = pid_t(arguments[2].toInt(&number));
        if (number && watched > 0)
            return IdleWhile(watched);
    }
    QString folder;
    std::vector<Download> downloads;
    if (!ParseDownloads(arguments, folder, downloads)) {
        std::fprintf(stderr, "usage: bench-jobs FOLDER URL BYTES [URL BYTES]...\n"
                             "       bench-jobs --idle-while PID\n");
        return 2;
    }
    return RunJobs(folder, downloads);
}
