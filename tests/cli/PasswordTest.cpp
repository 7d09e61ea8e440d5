/*
 * Runs the built program against a scripted TLS server on loopback to check that a password never
 * leaks: not through /proc/PID/cmdline while the command runs, not in refusal messages, and not
 * through echo at the interactive prompt. The PasswordTest fixture writes the issued CA
 * certificate into a temporary work folder and builds arguments that point --workdir and --gateway
 * there. A test must call StartServer before Arguments if it needs the server's real port. Prompt
 * tests drive the program through a terminal and check that echo is back on after success, Ctrl-C,
 * SIGTERM and SIGHUP.
 */
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TerminalRun.h"
#include "tests/support/TlsTestServer.h"
#include "tools/gatewayd/Certificates.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::CTempFolder;
using testsupport::ProgramRun;

constexpr const char* kPassword = "Secret99x";

// The canned reply the server sends; the tests only need the program to accept it and exit with
// status 0.
const std::string kConnected =
    "HTTP/1.0 200 OK\r\n\r\nVORNCLIENT_START SUCCESS=YES USERNAME=carol FIXRATE=NO "
    "SCOPE=domestic DEFICIT=NO CONNECTIONS=1 BALANCE=2 IP=127.0.0.1 MESSAGE=m VORNCLIENT_END";

// A working directory that trusts a scripted server on loopback.
class PasswordTest : public testing::Test {
protected:
    void StartServer(std::vector<testsupport::ConnectionScript> scripts) {
        m_server = std::make_unique<testsupport::CTlsTestServer>(
            m_credentials.serverCertificatePem, m_credentials.serverKeyPem, std::move(scripts));
    }

    std::vector<std::string> Arguments(const std::vector<std::string>& command) const {
        // Without a server the port is 1, so tests that never start one still pass a well-formed
        // --gateway value; those tests are expected to end before connecting.
        const std::uint16_t port = m_server ? m_server->Port() : 1;
        std::vector<std::string> full = {"--workdir", m_folder.Path().string(), "--gateway",
                                         "127.0.0.1:" + std::to_string(port)};
        full.insert(full.end(), command.begin(), command.end());
        return full;
    }

    // ca.cer in the work folder is what makes the program trust the server certificate issued from
    // these credentials.
    void SetUp() override { m_folder.Write("ca.cer", m_credentials.caCertificatePem); }

    const gatewayd::Credentials m_credentials = gatewayd::IssueCredentials({"127.0.0.1"});
    CTempFolder m_folder;
    // Holds the program's stdout and stderr files, kept apart from the work folder the program
    // itself reads.
    CTempFolder m_scratch;
    std::unique_ptr<testsupport::CTlsTestServer> m_server;
};

// --- A password given with -p ---------------------------------------------------------------

class PasswordArgument : public PasswordTest,
                         public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(PasswordArgument, IsHiddenFromOtherUsersWhileTheCommandRuns) {
    // A held answer makes the server keep the request open until Release, so the program is still
    // running while its command line is read.
    auto held = testsupport::ConnectionScript::Answer(kConnected);
    held.held = true;
    StartServer({held});
    std::vector<std::string> command = {"connect", "-u", "carol"};
    command.insert(command.end(), GetParam().begin(), GetParam().end());
    const pid_t pid = testsupport::SpawnProgram(VORNCTL_PATH, Arguments(command),
                                                {"", m_scratch / "out", m_scratch / "err"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_server->WaitForHeldRequest());
    // What every user of the machine may read while the command runs.
    const std::string shown = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    // Released only after cmdline has been read; releasing earlier could let the process exit and
    // its /proc entry disappear.
    m_server->Release();
    const std::optional<int> status = testsupport::WaitForProgram(pid);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << testsupport::ReadFile(m_scratch / "err");

    // The password must be gone from cmdline even though the server still received it in the
    // request; cmdline separates arguments with NUL bytes, hence the explicit length 17 for
    // "connect", "-u", "carol".
    EXPECT_EQ(shown.find(kPassword), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("connect\0-u\0carol\0", 17)), std::string::npos) << shown;
    ASSERT_EQ(m_server->Requests().size(), 1u);
    EXPECT_NE(m_server->Requests()[0].find(std::string("password=") + kPassword),
              std::string::npos);
}

// One case for each form the program must hide: separate short, separate long, long with '=', and
// joined to -p.
INSTANTIATE_TEST_SUITE_P(Forms, PasswordArgument,
                         testing::Values(std::vector<std::string>{"-p", kPassword},
                                         std::vector<std::string>{"--password", kPassword},
                                         std::vector<std::string>{std::string("--password=") +
                                                                  kPassword},
                                         std::vector<std::string>{std::string("-p") + kPassword}));

// --- Refusals that must not give the password away ------------------------------------------

struct RefusalCase {
    const char* name;
    std::vector<std::string> command;
    std::string err;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) {
    *out << refusal.name;
}

class SecretRefusal : public PasswordTest, public testing::WithParamInterface<RefusalCase> {};

// Each refusal happens before any connection, with nothing on stdout and exit code 64; err is
// compared whole, so no fragment of the password can slip through.
TEST_P(SecretRefusal, SaysWhyWithoutThePassword) {
    const ProgramRun run =
        testsupport::RunProgram(VORNCTL_PATH, Arguments(GetParam().command), "", m_scratch.Path());
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().err);
}

// The stray argument cases rely on the parser never echoing the unexpected word, since it is often
// a password typed without -p.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecretRefusal,
    testing::Values(
        RefusalCase{"stray_argument",
                    {"connect", "-u", "carol", kPassword},
                    "vornctl: unexpected argument\nTry 'vornctl connect --help'.\n"},
        RefusalCase{"stray_argument_of_keep",
                    {"keep", "-u", "carol", kPassword},
                    "vornctl: unexpected argument\nTry 'vornctl keep --help'.\n"},
        // U+1F600 has no GBK form; its place would tell how the password begins.
        RefusalCase{"character_gbk_lacks",
                    {"connect", "-u", "carol", "-p",
                     "Secret\xF0\x9F\x98\x80"
                     "99"},
                    "vornctl: the password cannot be sent: it holds a character that GBK cannot "
                    "hold\n"},
        RefusalCase{"not_utf8",
                    {"connect", "-u", "carol", "-p",
                     "Secret\xFF"
                     "99"},
                    "vornctl: the password cannot be sent: it is not valid UTF-8\n"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// --- The password prompt ----------------------------------------------------------------------

TEST_F(PasswordTest, PromptReadsThePasswordWithoutEchoingIt) {
    StartServer({testsupport::ConnectionScript::Answer(kConnected)});
    testsupport::CTerminalRun run(VORNCTL_PATH, Arguments({"connect", "-u", "carol"}));
    // Typing only after echo is off ensures the password goes in while the program hides it, so
    // the check on Output below means something.
    ASSERT_TRUE(run.WaitForOutput("Password for carol: "));
    ASSERT_TRUE(run.WaitForEcho(false));
    ASSERT_TRUE(run.Type(std::string(kPassword) + "\n"));
    const std::optional<int> status = run.Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << run.Output();
    EXPECT_EQ(run.Output().find(kPassword), std::string::npos) << run.Output();
    // Echo must be on again after a successful run.
    EXPECT_TRUE(run.EchoIsOn());
}

struct InterruptionCase {
    const char* name;
    const char* typed; // at the prompt, or nothing
    int sent;          // a signal sent instead, or 0
    int ends;          // the signal that ends the program
};

void PrintTo(const InterruptionCase& interruption, std::ostream* out) {
    *out << interruption.name;
}

class PromptInterrupted : public PasswordTest,
                          public testing::WithParamInterface<InterruptionCase> {};

TEST_P(PromptInterrupted, LeavesTheTerminalEchoing) {
    testsupport::CTerminalRun run(VORNCTL_PATH, Arguments({"connect", "-u", "carol"}));
    ASSERT_TRUE(run.WaitForOutput("Password for carol: "));
    ASSERT_TRUE(run.WaitForEcho(false));
    // Either a key is typed at the prompt or a signal is sent straight to the process; in every
    // case the program must still end by that signal, yet leave the terminal echoing.
    if (GetParam().sent != 0) {
        ASSERT_EQ(kill(run.Pid(), GetParam().sent), 0);
    } else {
        ASSERT_TRUE(run.Type(GetParam().typed));
    }
    const std::optional<int> status = run.Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().ends) << *status;
    EXPECT_TRUE(run.EchoIsOn());
}

// Ctrl-C is typed as its control byte so the terminal itself turns it into SIGINT, while SIGTERM
// and SIGHUP are sent with kill.
INSTANTIATE_TEST_SUITE_P(Ways, PromptInterrupted,
                         testing::Values(InterruptionCase{"CtrlC", "\x03", 0, SIGINT},
                                         InterruptionCase{"Terminated", "", SIGTERM, SIGTERM},
                                         InterruptionCase{"HungUp", "", SIGHUP, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
