// Times the DivX preset through the converter control against ffmpeg run
// directly with the arguments the adapter gave it, taking turns, and checks
// the goals: at most 3 % slower (medians), the first progress report from the
// transcoder within 1 s of the start and Complete within 0.4 s of the
// transcoder's exit (every run).
//
// Usage: bench-convert INPUT WORKDIR [ROUNDS]
// The program must lie beside avformat.dll (the build's bin folder).
// Exit status: 0 all goals met, 1 a run failed, 3 a goal missed.
#include "convert/AVCCTL.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QString Preset = QStringLiteral("AVI - DivX Video (*.avi)");

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// CPU seconds (user and system) of the finished children and of what they
// waited for: the adapter counts with its ffmpeg.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The first child of Parent whose command name is Name, or 0.
pid_t ChildNamed(pid_t Parent, const QByteArray& Name)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == Parent && line.mid(open + 1, close - open - 1) == Name)
            return pid;
    }
    return 0;
}

QStringList CommandLineOf(pid_t Pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(Pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    for (const QByteArray& word : file.readAll().split('\0'))
        words += QString::fromLocal8Bit(word);
    words.removeLast();
    return words;
}

// Notes when a process ends, from a thread that waits on a pidfd: the time is
// not delayed by the event loop that is being measured. The thread may wake
// a little after the event loop has seen the end, so a lag of a fraction of
// a millisecond below 0 means "at once".
class ExitWatch {
public:
    explicit ExitWatch(pid_t Pid)
        : fd_(static_cast<int>(syscall(SYS_pidfd_open, Pid, 0)))
    {
        if (fd_ >= 0)
            thread_ = std::thread([this] {
                pollfd entry{fd_, POLLIN, 0};
                while (poll(&entry, 1, -1) < 0) {
                }
                exit_ = Clock::now();
            });
    }
    ~ExitWatch()
    {
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    bool Valid() const { return fd_ >= 0; }
    // Valid once the process has ended and the watch has been destroyed or joined.
    Clock::time_point Exit()
    {
        if (thread_.joinable())
            thread_.join();
        return exit_;
    }

private:
    int fd_;
    std::thread thread_;
    Clock::time_point exit_{};
};

struct ControlRun {
    double total = 0;
    double cpu = 0;
    double firstProgress = -1;
    double completeLag = 0;
    bool ok = false;
};

struct DirectRun {
    double total = -1;
    double cpu = 0;
};

// One conversion through AVCCTL. When FfmpegCommand is given, the command
// line the adapter started ffmpeg with is read while it runs.
ControlRun RunControl(const QString& Input, const QString& OutputDirectory, QStringList* FfmpegCommand)
{
    AVCCTL control;
    QEventLoop loop;
    int events = 0;
    std::optional<Clock::time_point> firstProgress;
    Clock::time_point done;
    QString status;
    QObject::connect(&control, &AVCCTL::Progress, [&] {
        if (++events == 2)
            firstProgress = Clock::now();
    });
    QObject::connect(&control, &AVCCTL::Status, [&](const QString& text) {
        done = Clock::now();
        status = text;
        loop.quit();
    });
    QTimer lookForFfmpeg;
    pid_t adapter = 0;
    QObject::connect(&lookForFfmpeg, &QTimer::timeout, [&] {
        if (const pid_t ffmpeg = ChildNamed(adapter, "ffmpeg"); ffmpeg != 0) {
            *FfmpegCommand = CommandLineOf(ffmpeg);
            lookForFfmpeg.stop();
        }
    });

    const double cpuBefore = ChildrenCpuSeconds();
    const Clock::time_point start = Clock::now();
    control.ConvertFLV(Preset, Input, OutputDirectory);
    adapter = ChildNamed(getpid(), "avformat.dll");
    if (adapter == 0) {
        std::fprintf(stderr, "bench-convert: the transcoder did not start (%s)\n", qPrintable(status));
        return {};
    }
    ExitWatch watch(adapter);
    if (FfmpegCommand != nullptr)
        lookForFfmpeg.start(5);
    loop.exec();

    ControlRun run;
    run.total = Seconds(start, done);
    run.cpu = ChildrenCpuSeconds() - cpuBefore;
    run.firstProgress = firstProgress ? Seconds(start, *firstProgress) : -1;
    run.completeLag = watch.Valid() ? Seconds(watch.Exit(), done) : -1;
    run.ok = status == QLatin1String("Done") && control.ExitCode() == 0 && QFileInfo(control.TargetFile()).size() > 0;
    if (!run.ok)
        std::fprintf(stderr, "bench-convert: conversion failed: status %s, exit code %d\n", qPrintable(status),
                     control.ExitCode());
    return run;
}

// ffmpeg alone, its messages thrown away; total -1 when it failed.
DirectRun RunDirect(QStringList Command, const QString& Output)
{
    Command.last() = Output;
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    ffmpeg.setStandardErrorFile(QProcess::nullDevice());
    const double cpuBefore = ChildrenCpuSeconds();
    const Clock::time_point start = Clock::now();
    ffmpeg.start(Command.first(), Command.mid(1));
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return {};
    const double total = Seconds(start, Clock::now());
    return {total, ChildrenCpuSeconds() - cpuBefore};
}

bool Goal(const char* Text, double Value, double Limit, const char* Unit)
{
    const bool met = Value <= Limit;
    std::printf("  %-7s %s = %.3f%s (at most %.3g%s)\n", met ? "met" : "MISSED", Text, Value, Unit, Limit, Unit);
    return met;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: bench-convert INPUT WORKDIR [ROUNDS]\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int rounds = argc == 4 ? std::atoi(argv[3]) : 5;
    const QString controlDirectory = work + QStringLiteral("/control/");
    const QString directOutput = work + QStringLiteral("/direct.avi");
    QDir().mkpath(controlDirectory);

    // A first conversion warms the caches and shows the arguments the adapter gives ffmpeg.
    QStringList command;
    if (!RunControl(input, controlDirectory, &command).ok || command.isEmpty()) {
        std::fprintf(stderr, "bench-convert: the warm-up conversion failed or ffmpeg was not seen\n");
        return 1;
    }
    std::printf("ffmpeg as the adapter runs it: %s\n\n", qPrintable(command.join(QLatin1Char(' '))));

    std::vector<double> direct, control, directCpu, controlCpu, first, lag;
    std::printf("%5s %10s %10s %12s %12s %14s %15s\n", "round", "ffmpeg s", "AVCCTL s", "ffmpeg cpu s",
                "AVCCTL cpu s", "1st progress s", "Complete lag ms");
    for (int round = 1; round <= rounds; ++round) {
        // Taking turns in both orders spreads any slow spell of the machine over both.
        ControlRun run;
        DirectRun alone;
        if (round % 2) {
            alone = RunDirect(command, directOutput);
            run = RunControl(input, controlDirectory, nullptr);
        } else {
            run = RunControl(input, controlDirectory, nullptr);
            alone = RunDirect(command, directOutput);
        }
        if (alone.total < 0 || !run.ok) {
            std::fprintf(stderr, "bench-convert: round %d failed\n", round);
            return 1;
        }
        std::printf("%5d %10.3f %10.3f %12.3f %12.3f %14.3f %15.1f\n", round, alone.total, run.total, alone.cpu,
                    run.cpu, run.firstProgress, run.completeLag * 1000);
        direct.push_back(alone.total);
        control.push_back(run.total);
        directCpu.push_back(alone.cpu);
        controlCpu.push_back(run.cpu);
        first.push_back(run.firstProgress < 0 ? 1e9 : run.firstProgress);
        lag.push_back(run.completeLag);
    }

    const double slower = (Median(control) / Median(direct) - 1) * 100;
    std::vector<double> paired;
    for (size_t i = 0; i < direct.size(); ++i)
        paired.push_back((control[i] / direct[i] - 1) * 100);
    std::printf("\nmedian: ffmpeg %.3f s (cpu %.3f s), AVCCTL %.3f s (cpu %.3f s), first progress %.3f s, "
                "Complete lag %.1f ms\n",
                Median(direct), Median(directCpu), Median(control), Median(controlCpu), Median(first),
                Median(lag) * 1000);
    // The machine's speed drifts from round to round; the two runs of a round
    // are compared under the same conditions.
    std::printf("AVCCTL against ffmpeg within each round: median %+.1f %%, from %+.1f %% to %+.1f %%\n",
                Median(paired), *std::min_element(paired.begin(), paired.end()),
                *std::max_element(paired.begin(), paired.end()));
    std::printf("Goals:\n");
    bool met = Goal("AVCCTL slower than ffmpeg (medians)", slower, 3, " %");
    met = Goal("first progress after the start (worst run)", *std::max_element(first.begin(), first.end()), 1, " s") && met;
    met = Goal("Complete after the transcoder's exit (worst run)", *std::max_element(lag.begin(), lag.end()), 0.4, " s") && met;
    return met ? 0 : 3;
}
