#pragma once

#include "support/LocalAddresses.h"

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

// A veth pair whose far end lives in a network namespace of its own, with a
// small HTTP server there on port 80. Traffic to the server leaves this
// namespace through a real interface that is not loopback, the way a
// browser's requests leave through the network card. Made with `ip` (as
// root) under names and addresses no other run uses, and removed again when
// the object goes, whichever way the test ends; what a killed run left
// behind is removed by the next one.
class VethNetwork {
public:
    static constexpr uint16_t ServerPort = 80;

    VethNetwork()
    {
        static int serial = 0;
        const QString run = QString::number(getpid()) + QLatin1Char('-') + QString::number(++serial);
        namespace_ = QStringLiteral("strandle-veth-") + run;
        local_ = QStringLiteral("sv") + run + QLatin1Char('a');
        peer_ = QStringLiteral("sv") + run + QLatin1Char('b');
        if (!PickAddresses())
            return;
        Make();
    }

    ~VethNetwork()
    {
        StopServer();
        if (madeLink_)
            Ip({QStringLiteral("link"), QStringLiteral("del"), local_});
        if (madeNamespace_)
            Ip({QStringLiteral("netns"), QStringLiteral("del"), namespace_});
    }

    VethNetwork(const VethNetwork&) = delete;
    VethNetwork& operator=(const VethNetwork&) = delete;

    // Why this machine cannot make the network (no ip program, no namespaces,
    // no veth): the test is skipped. Empty when it could.
    const QString& unavailable() const { return unavailable_; }
    // Why a step failed once namespaces and veth were there: the test fails.
    const QString& failure() const { return failure_; }

    // The end in this namespace, and the addresses of both ends.
    const QString& LocalInterface() const { return local_; }
    const QString& LocalAddress() const { return localAddress_; }
    const QString& PeerAddress() const { return peerAddress_; }

    // Starts the server inside the namespace, listening on the peer address:
    // it reads each request's head and answers it with answer. False, with
    // failure() set, when it does not start listening within five seconds.
    bool StartServer(const QByteArray& answer)
    {
        answer_ = answer;
        const std::string path = "/run/netns/" + namespace_.toStdString();
        const sockaddr_in address = Address(peerAddress_, ServerPort);
        int ready[2] = {-1, -1};
        if (pipe2(ready, O_CLOEXEC) != 0)
            return Fail(QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno)));
        server_ = fork();
        if (server_ == 0) {
            close(ready[0]);
            Serve(path.c_str(), address, ready[1], answer_.constData(), size_t(answer_.size()));
        }
        close(ready[1]);
        char signal = 0;
        pollfd wait {ready[0], POLLIN, 0};
        const bool listening = server_ > 0 && poll(&wait, 1, 5000) == 1 && read(ready[0], &signal, 1) == 1;
        close(ready[0]);
        if (!listening)
            return Fail(QStringLiteral("the server in namespace %1 did not start listening").arg(namespace_));
        return true;
    }

    static sockaddr_in Address(const QString& text, uint16_t port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        inet_pton(AF_INET, text.toLatin1().constData(), &address.sin_addr);
        return address;
    }

private:
    // Runs in the forked child, which may only make system calls: the parent
    // has other threads, whose locks the child may have inherited held.
    [[noreturn]] static void Serve(const char* namespacePath, sockaddr_in address, int ready, const char* answer,
                                   size_t answerLength)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int space = open(namespacePath, O_RDONLY | O_CLOEXEC);
        if (space < 0 || setns(space, CLONE_NEWNET) != 0)
            _exit(1);
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || listen(listener, 8) != 0)
            _exit(2);
        if (write(ready, "r", 1) != 1)
            _exit(3);
        close(ready);
        for (;;) {
            const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            char head[4096];
            size_t held = 0;
            while (held < sizeof head && memmem(head, held, "\r\n\r\n", 4) == nullptr) {
                const ssize_t count = read(connection, head + held, sizeof head - held);
                if (count <= 0)
                    break;
                held += size_t(count);
            }
            if (write(connection, answer, answerLength) < 0)
                _exit(4);
            close(connection);
        }
    }

    void StopServer()
    {
        if (server_ <= 0)
            return;
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
        server_ = -1;
    }

    // A /30 of 198.18.0.0/15 (set aside for benchmarking networks) whose two
    // host addresses no interface holds, chosen from the process number so
    // that runs side by side differ.
    bool PickAddresses()
    {
        constexpr uint32_t Base = 198u << 24 | 18u << 16;
        constexpr uint32_t Subnets = 1u << 15;
        for (uint32_t attempt = 0; attempt < 64; ++attempt) {
            const uint32_t subnet = Base + (uint32_t(getpid()) + attempt) % Subnets * 4;
            if (LocalAddresses::Held(htonl(subnet + 1)) || LocalAddresses::Held(htonl(subnet + 2)))
                continue;
            localAddress_ = Dotted(subnet + 1);
            peerAddress_ = Dotted(subnet + 2);
            return true;
        }
        return Fail(QStringLiteral("every address tried in 198.18.0.0/15 is held by an interface"));
    }

    static QString Dotted(uint32_t address)
    {
        return QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg(address >> 16 & 255).arg(address >> 8 & 255).arg(address & 255);
    }

    void Make()
    {
        const QString program = IpProgram();
        if (program.isEmpty()) {
            unavailable_ = QStringLiteral("the ip program (iproute2) is not installed");
            return;
        }
        RemoveLeftovers();
        if (const QString error = Ip({QStringLiteral("netns"), QStringLiteral("add"), namespace_}); !error.isEmpty()) {
            unavailable_ = QStringLiteral("network namespaces are not available: ") + error;
            return;
        }
        madeNamespace_ = true;
        if (const QString error = Ip({QStringLiteral("link"), QStringLiteral("add"), local_, QStringLiteral("type"),
                                      QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peer_});
            !error.isEmpty()) {
            unavailable_ = QStringLiteral("veth devices are not available: ") + error;
            return;
        }
        madeLink_ = true;
        const QString inside[] = {QStringLiteral("-n"), namespace_};
        const QStringList steps[] = {
            {QStringLiteral("link"), QStringLiteral("set"), peer_, QStringLiteral("netns"), namespace_},
            {QStringLiteral("address"), QStringLiteral("add"), localAddress_ + QStringLiteral("/30"), QStringLiteral("dev"), local_},
            {QStringLiteral("link"), QStringLiteral("set"), local_, QStringLiteral("up")},
            {inside[0], inside[1], QStringLiteral("address"), QStringLiteral("add"), peerAddress_ + QStringLiteral("/30"),
             QStringLiteral("dev"), peer_},
            {inside[0], inside[1], QStringLiteral("link"), QStringLiteral("set"), peer_, QStringLiteral("up")},
            {inside[0], inside[1], QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
        };
        for (const QStringList& step : steps) {
            if (const QString error = Ip(step); !error.isEmpty()) {
                Fail(error);
                return;
            }
        }
    }

    // A run that was killed could not remove its namespace (and the veth
    // pair with it): those of processes that are gone are removed here.
    static void RemoveLeftovers()
    {
        QProcess list;
        list.start(IpProgram(), {QStringLiteral("netns"), QStringLiteral("list")});
        if (!list.waitForFinished(10000))
            return;
        const QString prefix = QStringLiteral("strandle-veth-");
        for (const QString& line : QString::fromLocal8Bit(list.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QString name = line.section(QLatin1Char(' '), 0, 0);
            if (!name.startsWith(prefix))
                continue;
            const QString owner = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0);
            if (!QFileInfo::exists(QStringLiteral("/proc/") + owner))
                Ip({QStringLiteral("netns"), QStringLiteral("del"), name});
        }
    }

    static QString IpProgram()
    {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("ip"));
        if (!found.isEmpty())
            return found;
        return QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }

    // Runs ip with the arguments: what went wrong, empty when nothing did.
    static QString Ip(const QStringList& arguments)
    {
        QProcess ip;
        ip.start(IpProgram(), arguments);
        const QString command = QStringLiteral("ip ") + arguments.join(QLatin1Char(' '));
        if (!ip.waitForFinished(10000))
            return command + QStringLiteral(": ") + ip.errorString();
        if (ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
            return command + QStringLiteral(": ") + QString::fromLocal8Bit(ip.readAllStandardError()).trimmed();
        return {};
    }

    bool Fail(const QString& reason)
    {
        failure_ = reason;
        return false;
    }

    QString namespace_;
    QString local_;
    QString peer_;
    QString localAddress_;
    QString peerAddress_;
    QString unavailable_;
    QString failure_;
    bool madeNamespace_ = false;
    bool madeLink_ = false;
    pid_t server_ = -1;
    QByteArray answer_;
};
