// Capture on the real loopback interface by both ways a program can take:
// directly (root) and through the capture helper, which here runs as root
// too, opens its capture and then gives up its privileges. Capturing needs
// CAP_NET_RAW, so these run as root and skip otherwise.
#include "capture/cRawSocket.h"
#include "packet/HelperCapture.h"
#include "packet/PacketRing.h"
#include "support/Loopback.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <fstream>

#define REQUIRE_ROOT()                                                                                   \
    if (geteuid() != 0)                                                                                  \
    GTEST_SKIP() << "capturing needs CAP_NET_RAW: run the test as root"

namespace {

using CaptureChannel::Step;

const std::string HelperPath = STRANDLE_BIN_DIR "/strandle-capture-helper";

CaptureHelper::Opened Direct(const CaptureRequest& request)
{
    PacketRing::Opened opened = PacketRing::Open(request);
    return {std::move(opened.ring), opened.error, opened.step};
}

CaptureHelper::Opened ThroughHelper(const CaptureRequest& request)
{
    HelperCapture::Started started = HelperCapture::Start(HelperPath, request);
    return {std::move(started.capture), started.error, started.step};
}

struct Way {
    const char* name;
    cRawSocket::SocketOpener opener;
};

const Way Ways[] = {{"directly", &Direct}, {"through the helper", &ThroughHelper}};

// What one endpoint delivers that carries a marker.
class Marked {
public:
    Marked(cRawSocket& endpoint, QByteArray marker)
        : marker_(std::move(marker))
        , errors_(&endpoint, &cRawSocket::OnError)
    {
        QObject::connect(&endpoint, &cRawSocket::OnDataArrival, [this](const QByteArray& data, int32_t) {
            if (data.contains(marker_))
                payloads_.push_back(data.mid(data.indexOf(marker_)));
        });
    }

    const std::vector<QByteArray>& payloads() const { return payloads_; }
    QString firstError() const { return errors_.isEmpty() ? QString() : errors_[0][1].toString(); }

private:
    QByteArray marker_;
    QSignalSpy errors_;
    std::vector<QByteArray> payloads_;
};

// Sends `count` UDP datagrams over loopback, "<marker> <n>" for n from 0 on,
// without letting events run: the capture must hold all of them meanwhile.
bool SendBurst(const QByteArray& marker, int count, std::chrono::microseconds gap = {})
{
    const Loopback::Descriptor sender(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const Loopback::Descriptor receiver(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = Loopback::Address(0);
    if (bind(receiver.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    address = Loopback::Address(Loopback::PortOf(receiver.get()));
    for (int n = 0; n < count; ++n) {
        const QByteArray text = marker + ' ' + QByteArray::number(n);
        if (sendto(sender.get(), text.constData(), size_t(text.size()), 0, reinterpret_cast<const sockaddr*>(&address),
                   sizeof address)
            != text.size())
            return false;
        if (gap.count() > 0)
            std::this_thread::sleep_for(gap);
    }
    return true;
}

std::vector<QByteArray> Expected(const QByteArray& marker, int count)
{
    std::vector<QByteArray> texts;
    for (int n = 0; n < count; ++n)
        texts.push_back(marker + ' ' + QByteArray::number(n));
    return texts;
}

// Traffic sent while the program reads nothing arrives whole and in order,
// and the kernel drops nothing, both ways:
// - a burst far beyond what Debian's default socket buffer (212992 bytes)
//   holds: the ring's bytes are the limit;
// - a trickle that lasts a second and a half: each of the ring's short
//   hand-over periods takes a block of its own, so the ring must have blocks
//   for all of them, not only room for the bytes.
TEST(CaptureWays, TrafficArrivesWholeWhileTheProgramIsBusy)
{
    REQUIRE_ROOT();
    struct Load {
        const char* name;
        int count;
        std::chrono::microseconds gap;
    };
    const Load loads[] = {{"burst", 20000, {}}, {"trickle", 150, std::chrono::milliseconds(10)}};
    for (const Load& load : loads) {
        for (const Way& way : Ways) {
            SCOPED_TRACE(std::string(load.name) + " " + way.name);
            cRawSocket endpoint(way.opener);
            const QByteArray marker = QByteArray(load.name) + '-' + way.name;
            Marked marked(endpoint, marker);
            endpoint.ConnectSock(QStringLiteral("127.0.0.1"));
            ASSERT_TRUE(endpoint.Connected()) << marked.firstError().toStdString();

            ASSERT_TRUE(SendBurst(marker, load.count, load.gap));

            // A drop ends the wait at once: the traffic can then never be whole.
            uint64_t drops = 0;
            WAIT_UNTIL(marked.payloads().size() >= size_t(load.count) || (drops = endpoint.Drops()) > 0, 60000);
            EXPECT_EQ(drops, 0u) << "after " << marked.payloads().size() << " of " << load.count << " datagrams";
            EXPECT_EQ(marked.payloads(), Expected(marker, load.count));
            endpoint.CloseSock();
        }
    }
}

// Two captures at once, one each way, deliver the same datagrams in the same order.
TEST(CaptureWays, BothWaysDeliverTheSameDatagrams)
{
    REQUIRE_ROOT();
    cRawSocket direct(&Direct);
    cRawSocket helped(&ThroughHelper);
    const QByteArray marker = "same-either-way";
    Marked fromDirect(direct, marker);
    Marked fromHelper(helped, marker);
    direct.ConnectSock(QStringLiteral("127.0.0.1"));
    helped.ConnectSock(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(direct.Connected()) << fromDirect.firstError().toStdString();
    ASSERT_TRUE(helped.Connected()) << fromHelper.firstError().toStdString();

    constexpr int Count = 300;
    ASSERT_TRUE(SendBurst(marker, Count));
    WAIT_UNTIL(fromDirect.payloads().size() >= size_t(Count) && fromHelper.payloads().size() >= size_t(Count), 10000);

    EXPECT_EQ(fromDirect.payloads(), Expected(marker, Count));
    EXPECT_EQ(fromHelper.payloads(), fromDirect.payloads());
}

// The helper hands over captured bytes, never the capture itself: whatever
// the program's end of the channel receives carries no descriptor.
TEST(CaptureWays, TheHelperPassesNoDescriptor)
{
    REQUIRE_ROOT();
    HelperCapture::Started started = HelperCapture::Start(HelperPath, {CaptureRequest::Kind::Frames, "any"});
    ASSERT_NE(started.capture, nullptr) << std::strerror(started.error);
    const std::string sentinel = Loopback::SendSentinel();

    const int channel = started.capture->descriptor();
    bool seen = false;
    for (int attempt = 0; attempt < 100 && !seen; ++attempt) {
        std::vector<uint8_t> message(CaptureChannel::MessageCapacity);
        iovec payload {message.data(), message.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(16 * sizeof(int))] = {};
        msghdr header {};
        header.msg_iov = &payload;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        uint8_t first = 0;
        WAIT_UNTIL(recv(channel, &first, 1, MSG_PEEK | MSG_DONTWAIT) > 0, 5000);
        const ssize_t length = recvmsg(channel, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        ASSERT_GT(length, 0);
        EXPECT_EQ(CMSG_FIRSTHDR(&header), nullptr) << "a control message came with the data";
        EXPECT_EQ(header.msg_flags & MSG_CTRUNC, 0);
        seen = std::string(reinterpret_cast<const char*>(message.data()), size_t(length)).find(sentinel)
            != std::string::npos;
    }
    EXPECT_TRUE(seen) << "the sentinel never came through the helper";
}

// Every way a start can fail is reported with its reason, never as a capture
// that silently receives nothing.
TEST(HelperStart, EveryFailureIsReported)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string notExecutable = folder.filePath(QStringLiteral("plain")).toStdString();
    std::ofstream(notExecutable) << "not a program\n";
    chmod(notExecutable.c_str(), 0644);

    struct Case {
        const char* label;
        std::string helper;
        CaptureRequest request;
        int error;
        Step step;
    };
    const CaptureRequest lo {CaptureRequest::Kind::Datagrams, "lo"};
    const Case cases[] {
        {"no helper", folder.filePath(QStringLiteral("missing")).toStdString(), lo, ENOENT, Step::Open},
        {"answers nothing and ends", "/bin/true", lo, EPROTO, Step::Open},
        {"an interface the system does not know", HelperPath, {CaptureRequest::Kind::Datagrams, "no-such-if0"},
            ENODEV, Step::Bind},
        {"datagrams of every interface", HelperPath, {CaptureRequest::Kind::Datagrams, "any"}, ENODEV, Step::Bind},
        {"a name that tries to be a path", HelperPath, {CaptureRequest::Kind::Frames, "../../lo"}, ENODEV,
            Step::Bind},
        {"not executable", notExecutable, lo, EACCES, Step::Open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const HelperCapture::Started started = HelperCapture::Start(c.helper, c.request);
        EXPECT_EQ(started.capture, nullptr);
        EXPECT_EQ(started.error, c.error) << std::strerror(started.error);
        EXPECT_EQ(started.step, c.step);
    }
}

} // namespace
