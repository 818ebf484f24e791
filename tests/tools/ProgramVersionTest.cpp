// Every program answers --version with "NAME VERSION" on stdout and status
// 0, before it does anything else: strandle with no display to open and
// while another copy holds the one-copy lock, the capture helper without the
// channel it is otherwise started with. In a command line that a program
// writes for the helper, --version is an interface's name, not the option.
#include "platform/SingleInstance.h"
#include "version/Version.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Case {
    const char* label;
    QString program;
    QStringList arguments;
    int exitCode;
    bool printsVersion;
};

// Names the case in ctest's list instead of its bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.label;
}

struct Outcome {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

class ProgramVersion : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        // SingleInstance reads the runtime folder from the environment, as
        // strandle does.
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        ASSERT_TRUE(otherCopy_.Acquire()) << "cannot hold the lock that a running strandle would hold";
    }

    Outcome Run(const Case& c) const
    {
        // A program that made an application object would fail here: no
        // display, and the platform that needs one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(STRANDLE_BIN_DIR "/") + c.program, c.arguments);
        process.closeWriteChannel();
        Outcome outcome;
        outcome.ended = process.waitForFinished(30000);
        outcome.status = process.exitStatus();
        outcome.exitCode = process.exitCode();
        outcome.out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    QTemporaryDir runtime_;
    SingleInstance otherCopy_;
};

TEST_P(ProgramVersion, AnswersBeforeAnythingElse)
{
    const Case& c = GetParam();
    const Outcome outcome = Run(c);
    ASSERT_TRUE(outcome.ended) << c.program.toStdString() << " did not end";
    ASSERT_EQ(outcome.status, QProcess::NormalExit) << outcome.err.toStdString();
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err.toStdString();
    if (c.printsVersion) {
        EXPECT_EQ(outcome.out, QStringLiteral("%1 %2\n").arg(c.program, QLatin1String(Strandle::Version)));
        EXPECT_EQ(outcome.err, QString());
    } else {
        EXPECT_FALSE(outcome.out.contains(QLatin1String(Strandle::Version))) << outcome.out.toStdString();
    }
}

const QString StrandleProgram = QStringLiteral("strandle");
const QString ScanProgram = QStringLiteral("strandle-scan");
const QString AdapterProgram = QStringLiteral("avformat.dll");
const QString HelperProgram = QStringLiteral("strandle-capture-helper");
const QString VersionArgument = QStringLiteral("--version");

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramVersion,
    testing::Values(
        Case {"strandle", StrandleProgram, {VersionArgument}, 0, true},
        Case {"strandle_after_its_option", StrandleProgram, {QStringLiteral("--interface"), QStringLiteral("lo"), VersionArgument}, 0,
              true},
        Case {"strandle_short", StrandleProgram, {QStringLiteral("-v")}, 0, true},
        Case {"scan", ScanProgram, {VersionArgument}, 0, true},
        Case {"adapter", AdapterProgram, {VersionArgument}, 0, true},
        Case {"helper", HelperProgram, {VersionArgument}, 0, true},
        // Not started by a program, the helper refuses the request.
        Case {"helper_request_for_an_interface_so_named", HelperProgram, {QStringLiteral("--datagrams"), VersionArgument}, 2,
              false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

} // namespace
