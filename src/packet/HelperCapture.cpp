/*
 * Runs the capture helper and presents its seqpacket stream as a PacketSocket. Start spawns the
 * helper on one end of a socket pair and becomes a HelperCapture only after a Started answer with
 * error 0. receive takes Packets messages whole into message_ and hands out their records one by
 * one, leaving Error and End messages queued for pendingError. For the final drop count,
 * stopReceiving must come before takeStatistics, which then drains up to End; close then closes
 * the channel and reaps the helper.
 */
#include "packet/HelperCapture.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using CaptureChannel::Header;
using CaptureChannel::Step;
using CaptureChannel::Type;

// Long enough for a loaded machine to start a small program.
constexpr int AnswerTimeoutMs = 10000;
// How long a stopped helper may take to send its last count and go.
constexpr int EndTimeoutMs = 2000;

int Outcome(int result)
{
    return result == 0 ? 0 : errno;
}

// Runs the helper with `channel` as its descriptor 3 and an empty environment:
// it needs nothing from ours. It gets a process group of its own, so that a
// Ctrl-C meant for this program does not end the capture under it: the
// program ends the capture itself when it stops. Its pid, or -1 with error set.
pid_t Spawn(const std::string& helperPath, const CaptureRequest& request, int channel, int& error)
{
    // words owns the strings and arguments only points into them, so both must live until
    // posix_spawn returns.
    std::vector<std::string> words {helperPath};
    for (std::string& argument : request.Arguments())
        words.push_back(std::move(argument));
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    char* environment[] = {nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptor 3 is a dup2 copy, which does not inherit close-on-exec, so it
    // survives the exec while the original end closes.
    posix_spawn_file_actions_adddup2(&actions, channel, CaptureChannel::HelperDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno.
    error = posix_spawn(&pid, helperPath.c_str(), &actions, &attributes, arguments.data(), environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

void WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool WaitReadable(int descriptor, int timeoutMs)
{
    pollfd watched {descriptor, POLLIN, 0};
    int ready;
    do {
        ready = poll(&watched, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The helper's first message; its error and step, EPROTO for anything else.
HelperCapture::Started ReadAnswer(int channel)
{
    // A helper that neither answers nor exits within AnswerTimeoutMs is reported at the Open step.
    if (!WaitReadable(channel, AnswerTimeoutMs))
        return {nullptr, ETIMEDOUT, Step::Open};
    uint8_t message[sizeof(Header)] = {};
    // No room for control messages: a descriptor sent along would be closed
    // by the kernel, never installed here.
    const ssize_t length = recv(channel, message, sizeof message, MSG_DONTWAIT);
    // Only a message of exactly a header's size counts as an answer; end of stream (0) or a failed
    // recv gives EPROTO.
    const std::optional<Header> header
        = length == ssize_t(sizeof message) ? CaptureChannel::ReadHeader(message) : std::nullopt;
    if (!header || header->type != Type::Started)
        return {nullptr, EPROTO, Step::Open};
    if (header->error != 0)
        return {nullptr, header->error, header->step};
    return {nullptr, 0, Step::None};
}

} // namespace

HelperCapture::Started HelperCapture::Start(const std::string& helperPath, const CaptureRequest& request)
{
    if (helperPath.empty())
        return {nullptr, ENOENT, Step::Open};
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return {nullptr, errno, Step::Open};
    int error = 0;
    const pid_t pid = Spawn(helperPath, request, ends[1], error);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return {nullptr, error, Step::Open};
    }
    Started answer = ReadAnswer(ends[0]);
    if (answer.error != 0) {
        ::close(ends[0]);
        // The helper is killed and waited for, so a refused start leaves no child process behind.
        kill(pid, SIGKILL);
        WaitFor(pid);
        return answer;
    }
    answer.capture.reset(new HelperCapture(ends[0], pid));
    return answer;
}

HelperCapture::HelperCapture(int channel, pid_t helper)
    : channel_(channel)
    , helper_(helper)
    , message_(CaptureChannel::MessageCapacity)
{
}

HelperCapture::~HelperCapture()
{
    close();
}

int HelperCapture::PeekHeader(Header& header)
{
    uint8_t bytes[sizeof(Header)] = {};
    // MSG_PEEK leaves the message queued, and the header-sized buffer copies only its first 24
    // bytes.
    const ssize_t length = recv(channel_, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
    if (length == 0)
        return EPIPE;
    if (length < 0)
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    const std::optional<Header> read = CaptureChannel::ReadHeader({bytes, size_t(length)});
    if (!read) {
        size_t ignored = 0;
        // A bad message is taken off and discarded; otherwise every later peek would stop at it.
        TakeMessage(ignored);
        return EPROTO;
    }
    header = *read;
    return 0;
}

int HelperCapture::TakeMessage(size_t& length)
{
    const ssize_t received = recv(channel_, message_.data(), message_.size(), MSG_DONTWAIT);
    if (received <= 0)
        return received == 0 ? EPIPE : errno;
    length = size_t(received);
    return 0;
}

int HelperCapture::TakeRecords()
{
    size_t length = 0;
    if (const int error = TakeMessage(length))
        return error;
    const std::optional<Header> header = CaptureChannel::ReadHeader({message_.data(), length});
    if (!header || header->type != Type::Packets)
        return EPROTO;
    NoteDrops(header->drops);
    // records_ points into message_, so the next TakeMessage must wait until every record is read.
    records_ = CaptureChannel::RecordReader({message_.data(), length}, header->count);
    return 0;
}

PacketSocket::Received HelperCapture::receive(std::span<uint8_t> buffer)
{
    for (;;) {
        if (const std::optional<std::span<const uint8_t>> record = records_.Next()) {
            // A record longer than the buffer is cut, and its remaining bytes are lost.
            const size_t length = std::min(record->size(), buffer.size());
            std::memcpy(buffer.data(), record->data(), length);
            return {ssize_t(length), 0};
        }
        Header header {};
        int error = ended_ ? EPIPE : PeekHeader(header);
        // Any other message is left for pendingError(), which the next
        // readiness of the descriptor leads to.
        if (error == 0 && header.type != Type::Packets)
            error = EAGAIN;
        // A closed channel reads as nothing waiting; the end reaches the caller through
        // pendingError() and ended().
        if (error == EPIPE)
            error = EAGAIN;
        // Example: a Packets message with count 0, sent when only the drops changed, is taken and
        // yields no record, so the loop peeks again.
        if (error == 0)
            error = TakeRecords();
        if (error != 0)
            return {-1, error};
    }
}

int HelperCapture::pendingError()
{
    if (ended_)
        return EPIPE;
    Header header {};
    const int error = PeekHeader(header);
    if (error == EPIPE)
        ended_ = true;
    if (error != 0)
        return error == EAGAIN ? 0 : error;
    if (header.type != Type::Error && header.type != Type::End)
        return 0;
    size_t ignored = 0;
    TakeMessage(ignored);
    if (header.type == Type::End) {
        ended_ = true;
        NoteDrops(header.drops);
        // An End with error 0 means the capture was asked to stop; it still reads as EPIPE, like a
        // closed channel.
        return header.error != 0 ? header.error : EPIPE;
    }
    return header.error;
}

void HelperCapture::NoteDrops(uint64_t total)
{
    // The larger count wins, so drops_ never falls and the difference in takeStatistics never
    // wraps.
    drops_ = std::max(drops_, total);
}

int HelperCapture::stopReceiving()
{
    stopping_ = true;
    // The helper sees end of stream on its side, sends End and exits; stopping_ tells
    // takeStatistics to wait for that End.
    return Outcome(shutdown(channel_, SHUT_WR));
}

void HelperCapture::DrainUntilEnd()
{
    // One deadline covers the whole drain: with 1500 ms already spent, the next poll waits at most
    // 500.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EndTimeoutMs);
    while (!ended_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(channel_, int(left.count())))
            return;
        size_t length = 0;
        if (TakeMessage(length) != 0) {
            ended_ = true;
            return;
        }
        // Messages of every type, Packets included, are discarded after their drop count is noted;
        // malformed ones are skipped.
        if (const std::optional<Header> header = CaptureChannel::ReadHeader({message_.data(), length})) {
            NoteDrops(header->drops);
            ended_ = header->type == Type::End;
        }
    }
}

PacketSocket::Statistics HelperCapture::takeStatistics()
{
    // Once stopped, the helper's last word carries the final count.
    if (stopping_ && channel_ >= 0) {
        // Emptied first because the drain overwrites message_, which records_ points into; unread
        // packets are given up.
        records_ = {};
        DrainUntilEnd();
    }
    // Example: drops_ 120 and dropsTaken_ 100 report 20, and a following call with no new drops
    // reports 0.
    const uint64_t dropped = drops_ - dropsTaken_;
    dropsTaken_ = drops_;
    return {dropped, 0};
}

int HelperCapture::close()
{
    if (channel_ < 0)
        return 0;
    const int result = ::close(channel_);
    channel_ = -1;
    Reap();
    return Outcome(result);
}

// The helper ends when its channel closes; one that does not is ended.
void HelperCapture::Reap()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EndTimeoutMs);
    int status = 0;
    // Checks every millisecond without blocking; a reaped helper or a waitpid failure ends the
    // loop.
    while (waitpid(helper_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(helper_, SIGKILL);
            WaitFor(helper_);
            return;
        }
        usleep(1000);
    }
}
