#pragma once

#include "companion/MessageFrame.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CompanionTest {

// The user nobody, who stands for any other local user.
constexpr uid_t Nobody = 65534;

// A runtime folder of the test's own, which the companion's socket path
// follows through XDG_RUNTIME_DIR. Under /tmp, whatever TMPDIR says, and
// open for others to enter, so that a child that became nobody reaches it.
class RuntimeFolder : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_EQ(chmod(folder_.path().toLocal8Bit().constData(), 0755), 0) << std::strerror(errno);
        qputenv("XDG_RUNTIME_DIR", folder_.path().toLocal8Bit());
    }

    QString Path() const { return folder_.path(); }

    QTemporaryDir folder_ {QStringLiteral("/tmp/strandle-companion-test-XXXXXX")};
};

inline QByteArray Frame(const QByteArray& body)
{
    return MessageFrame::EncodeBody(body);
}

inline QByteArray Frame(const QJsonObject& message)
{
    return MessageFrame::Encode(message);
}

// A frame header that announces the length, without a body.
inline QByteArray Header(uint32_t length)
{
    return QByteArray(reinterpret_cast<const char*>(&length), sizeof length);
}

// The answers in a stream of frames, each as its JSON object.
inline std::vector<QJsonObject> Answers(const QByteArray& stream)
{
    MessageFrame::Decoder decoder;
    decoder.Feed(stream);
    std::vector<QJsonObject> answers;
    while (std::optional<QByteArray> body = decoder.Next())
        answers.push_back(QJsonDocument::fromJson(*body).object());
    return answers;
}

inline QString TypeOf(const QJsonObject& answer)
{
    return answer.value(QLatin1StringView("type")).toString();
}

// Gives up root for good and becomes nobody, with no supplementary group;
// false when that failed. Only system calls: it runs in a forked child.
inline bool BecomeNobody()
{
    return setgroups(0, nullptr) == 0 && setresgid(Nobody, Nobody, Nobody) == 0 && setresuid(Nobody, Nobody, Nobody) == 0;
}

} // namespace CompanionTest

#define REQUIRE_ROOT()                                                                                   \
    do {                                                                                                 \
        if (geteuid() != 0)                                                                              \
            GTEST_SKIP() << "becoming another user needs root";                                          \
    } while (false)
