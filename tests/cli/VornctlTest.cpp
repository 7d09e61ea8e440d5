/*
 * Drives the vornctl binary end to end as a child process and checks its standard output, standard
 * error, exit code and the files it leaves in the working directory. VornctlTest starts one
 * gatewayd for the whole suite on a port the system picks. It copies that server's CA certificate
 * into "client" so that working directory trusts it, and its Vornctl helper puts --workdir and
 * --gateway ahead of every command. NewWorkdir gives a test its own trusting directory, so saved
 * accounts do not carry over between tests. Parameterized fixtures tabulate failure exit codes and
 * damaged settings files, VornctlScriptedServer replaces gatewayd with scripted answers, and
 * CLoaderLog records which shared libraries a run loads.
 */
#include "platform/protect/ProtectData.h"
#include "tests/support/GatewaydProcess.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestAccounts.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/fakes/FixedMachineIdentity.h"
#include "tools/gatewayd/Certificates.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::CGatewaydProcess;
using testsupport::CTempFolder;
using testsupport::ProgramRun;

// One gatewayd for the suite, and a working directory that trusts it.
class VornctlTest : public testing::Test {
protected:
    // Runs once before the suite's tests. With --tls-port 0 the system picks a free port, which
    // gatewayd writes to the port file that WaitForPort reads. The ca.cer that gatewayd leaves in
    // its --dir is then copied into "client" only; "untrusting" is left without one.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<CTempFolder>();
        const std::filesystem::path& root = s_folder->Path();
        std::filesystem::create_directories(root / "gateway");
        std::filesystem::create_directories(root / "client");
        std::filesystem::create_directories(root / "untrusting");
        const std::filesystem::path accounts = testsupport::WriteTestAccounts(root);
        s_gatewayd = std::make_unique<CGatewaydProcess>(root);
        ASSERT_TRUE(s_gatewayd->Start({"--dir", (root / "gateway").string(), "--accounts",
                                       accounts.string(), "--tls-port", "0", "--port-file",
                                       (root / "port").string()}));
        const std::optional<std::uint16_t> port = s_gatewayd->WaitForPort(root / "port");
        ASSERT_TRUE(port.has_value()) << s_gatewayd->Stderr();
        s_port = *port;
        std::filesystem::copy_file(root / "gateway" / "ca.cer", root / "client" / "ca.cer");
    }

    // The server is stopped and waited for before the folder is removed, because gatewayd's --dir
    // lives inside that folder.
    static void TearDownTestSuite() {
        s_gatewayd->Signal(SIGTERM);
        s_gatewayd->WaitForExit();
        s_gatewayd.reset();
        s_folder.reset();
    }

    // The child's arguments become --workdir, then --gateway localhost:port, then the command's
    // own arguments; workdir is a name relative to the suite folder and defaults to "client".
    static ProgramRun Vornctl(const std::vector<std::string>& arguments,
                              const std::string& input = "",
                              const std::string& workdir = "client") {
        std::vector<std::string> full = {"--workdir", (s_folder->Path() / workdir).string(),
                                         "--gateway", "localhost:" + std::to_string(s_port)};
        full.insert(full.end(), arguments.begin(), arguments.end());
        return testsupport::RunProgram(VORNCTL_PATH, full, input, s_folder->Path());
    }

    // A fresh working directory that trusts the server and has no settings yet.
    static std::string NewWorkdir(const std::string& name) {
        const std::filesystem::path workdir = s_folder->Path() / name;
        std::filesystem::create_directories(workdir);
        std::filesystem::copy_file(s_folder->Path() / "gateway" / "ca.cer", workdir / "ca.cer");
        return name;
    }

    // Static members shared by every test in the suite; s_port stays 0 until SetUpTestSuite has
    // read the port file.
    static inline std::unique_ptr<CTempFolder> s_folder;
    static inline std::unique_ptr<CGatewaydProcess> s_gatewayd;
    static inline std::uint16_t s_port = 0;
};

TEST_F(VornctlTest, ConnectPrintsTheStatusRows) {
    const ProgramRun run =
        Vornctl({"connect", "-u", "alice", "-p", "Secret-99", "--range", "paid"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "状态\t已连接\n"
                       "用户名\talice\n"
                       "当前地址\t127.0.0.1\n"
                       "包月状态\t包月20元\n"
                       "已用时长\t31小时\n"
                       "访问范围\t免费地址、收费地址\n"
                       "当前连接\t1\n"
                       "余额\t36.80\n"
                       "注意交费\t建议使用校园卡交费\n");
    EXPECT_EQ(run.err, "");

    // alice may hold one connection: a second one is refused until all are disconnected.
    const ProgramRun second = Vornctl({"connect", "-u", "alice", "-p", "Secret-99"});
    EXPECT_EQ(second.exitCode, 5);
    EXPECT_EQ(second.err.rfind("vornctl: 当前连接数超过预定值", 0), 0u) << second.err;

    const ProgramRun all = Vornctl({"disconnect-all", "-u", "alice", "-p", "Secret-99"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out, "成功断开所有连接\n");

    // Once disconnect-all has run, a plain disconnect has nothing to end: it exits 4, prints
    // nothing on standard output and explains on standard error.
    const ProgramRun none = Vornctl({"disconnect", "-u", "alice", "-p", "Secret-99"});
    EXPECT_EQ(none.exitCode, 4);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err, "");
}

// The dynamic loader's log of the programs started while it lives: which libraries they
// loaded, in files under folder.
class CLoaderLog {
public:
    // The variables go into this test process's environment, and programs started while the log
    // lives inherit them. glibc adds the process id to the LD_DEBUG_OUTPUT name, which is why each
    // process gets its own file.
    explicit CLoaderLog(std::filesystem::path folder) : m_folder(std::move(folder)) {
        std::filesystem::create_directories(m_folder);
        setenv("LD_DEBUG", "files", 1);                           // NOLINT(concurrency-mt-unsafe)
        setenv("LD_DEBUG_OUTPUT", (m_folder / "log").c_str(), 1); // NOLINT(concurrency-mt-unsafe)
    }
    // Removes both variables, so programs started after the log is gone are not logged.
    ~CLoaderLog() {
        unsetenv("LD_DEBUG");        // NOLINT(concurrency-mt-unsafe)
        unsetenv("LD_DEBUG_OUTPUT"); // NOLINT(concurrency-mt-unsafe)
    }
    CLoaderLog(const CLoaderLog&) = delete;
    CLoaderLog& operator=(const CLoaderLog&) = delete;

    // Everything logged so far (the loader writes one file a process).
    std::string Text() const {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            std::ifstream file(entry.path());
            text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return text;
    }

private:
    std::filesystem::path m_folder;
};

// The system bus, HTTP downloads and the network tables are for other commands: their
// libraries are loaded when those run, and a connect, the most frequent run, does without.
TEST_F(VornctlTest, ConnectLoadsNoLibraryThatOnlyOtherCommandsUse) {
    std::string loaded;
    {
        const CLoaderLog log(s_folder->Path() / "loader");
        const ProgramRun run = Vornctl({"connect", "-u", "grace", "-p", "Grace pw 7"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        loaded = log.Text();
    }
    // Every connect here uses TLS, so a missing libssl line means the log itself did not work
    // rather than that nothing was loaded.
    ASSERT_NE(loaded.find("libssl.so"), std::string::npos) << "the loader logged nothing";
    // "libnl-" is a prefix, so it matches any library of that family.
    for (const char* unused : {"libsystemd.so", "libcurl.so", "libnl-"}) {
        EXPECT_EQ(loaded.find(unused), std::string::npos) << unused;
    }
}

TEST_F(VornctlTest, DisconnectPrintsTheNotConnectedRow) {
    // bob is connected first so that the disconnect has a connection to end.
    ASSERT_EQ(Vornctl({"connect", "-u", "bob", "-p", "Bob-pass-1"}).exitCode, 0);
    const ProgramRun run = Vornctl({"disconnect", "-u", "bob", "-p", "Bob-pass-1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "状态\t未连接\n");
}

TEST_F(VornctlTest, WeakPasswordIsAWarningAndTheConnectStillSucceeds) {
    // "abc" is a password that the server flags as weak: exit 0, standard output starting with the
    // status row, and a warning prefix on standard error.
    const ProgramRun run = Vornctl({"connect", "-u", "weak", "-p", "abc"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("状态\t已连接\n", 0), 0u);
    EXPECT_EQ(run.err.rfind("vornctl: warning: 您好，由于部分用户密码简单", 0), 0u) << run.err;
}

TEST_F(VornctlTest, ReadsThePasswordFromStandardInput) {
    // The connect succeeds only if the trailing newline of standard input is not taken as part of
    // the password.
    const ProgramRun run = Vornctl({"connect", "-u", "grace", "--password-stdin"}, "Grace pw 7\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("状态\t已连接\n用户名\tgrace\n", 0), 0u);
}

TEST_F(VornctlTest, WithoutATrustedCertificateNothingIsSent) {
    // The untrusting workdir has no ca.cer, so loading the trusted certificates fails and the run
    // exits 4.
    const ProgramRun run =
        Vornctl({"connect", "-u", "grace", "-p", "Grace pw 7"}, "", "untrusting");
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err.rfind("vornctl: 无效的证书: the trusted certificates could not be loaded", 0),
              0u)
        << run.err;
}

// One row of the failure table: the arguments after the global options, the expected exit code and
// the required prefix of standard error.
struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string errorStart; // what standard error begins with
};

// googletest calls this to name a parameter in its output, so failures show the case name instead
// of a byte dump.
void PrintTo(const FailureCase& failure, std::ostream* out) {
    *out << failure.name;
}

class VornctlFailure : public VornctlTest, public testing::WithParamInterface<FailureCase> {};

// Only the prefix of standard error is compared, so text after the expected start may vary;
// standard output must stay empty in every case.
TEST_P(VornctlFailure, ExitsWithTheCodeAndSaysWhy) {
    const ProgramRun run = Vornctl(GetParam().arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, GetParam().errorStart.size()), GetParam().errorStart);
}

// Exit codes in this table: 1 for a wrong or empty password, 2 for an empty user name, 6 for a
// paid range without the right to it, 4 for any refusal of disconnect-all, and 64 for problems
// with the command line or its text. The long-name case uses 20 ASCII bytes, one over the 19-byte
// limit. The user name in the GBK case holds a character outside GBK.
INSTANTIATE_TEST_SUITE_P(
    Cases, VornctlFailure,
    testing::Values(
        FailureCase{"wrong password",
                    {"connect", "-u", "grace", "-p", "wrong-one"},
                    1,
                    "vornctl: 口令错误.\n"},
        FailureCase{
            "empty password", {"connect", "-u", "grace", "-p", ""}, 1, "vornctl: 请输入密码\n"},
        FailureCase{
            "empty user", {"disconnect-all", "-u", "", "-p", "x"}, 2, "vornctl: 请输入用户名\n"},
        FailureCase{"no paid right",
                    {"connect", "-u", "bob", "-p", "Bob-pass-1", "--range", "paid"},
                    6,
                    "vornctl: 没有访问收费地址的权限"},
        // Only a connect tells the server's refusals apart.
        FailureCase{"disconnect all refused",
                    {"disconnect-all", "-u", "nobody", "-p", "x"},
                    4,
                    "vornctl: 口令错误."},
        FailureCase{"no password and no terminal",
                    {"connect", "-u", "grace"},
                    64,
                    "vornctl: no password given and no terminal to ask on"},
        FailureCase{"text GBK cannot hold",
                    {"connect", "-u", "caf\xF0\x9F\x98\x80", "-p", "x"},
                    64,
                    "vornctl: the user name cannot be sent: the character"},
        FailureCase{"user name too long",
                    {"connect", "-u", std::string(20, 'u'), "-p", "x"},
                    64,
                    "vornctl: the user name is longer than 19 bytes in GBK"},
        FailureCase{"usage",
                    {"connect", "-u", "grace", "--range"},
                    64,
                    "vornctl: --range: 1 required free|paid missing\n"
                    "Try 'vornctl connect --help'.\n"},
        // "-h" is the password here, not a request for help: it reaches the server.
        FailureCase{"password that looks like an option",
                    {"connect", "-u", "grace", "-p", "-h"},
                    1,
                    "vornctl: 口令错误.\n"}));

TEST_F(VornctlTest, UnreachableServerIsANetworkProblem) {
    // Nothing listens on this loopback port, so the connection is refused; the arguments are
    // written out here because the helper would use the suite's port.
    const std::uint16_t closedPort = testsupport::UnusedLoopbackPort();
    const ProgramRun run = testsupport::RunProgram(
        VORNCTL_PATH,
        {"--workdir", (s_folder->Path() / "client").string(), "--gateway",
         "127.0.0.1:" + std::to_string(closedPort), "connect", "-u", "grace", "-p", "Grace pw 7"},
        "", s_folder->Path());
    EXPECT_EQ(run.exitCode, 4);
    // Standard error is compared whole, so the network message must be the only line.
    EXPECT_EQ(run.err,
              "vornctl: 您的网络连接可能有问题，请检查网卡、网线等，或者与网络管理员联系!\n");
}

TEST_F(VornctlTest, SavedAccountIsListedAndSealed) {
    const std::string workdir = NewWorkdir("saving");
    // --remember-password saves the account together with its password in the new workdir's
    // settings.
    const ProgramRun connect =
        Vornctl({"connect", "-u", "dave", "-p", "Dave-pass-4", "--remember-password"}, "", workdir);
    ASSERT_EQ(connect.exitCode, 0) << connect.err;
    const ProgramRun accounts = Vornctl({"accounts"}, "", workdir);
    EXPECT_EQ(accounts.exitCode, 0) << accounts.err;
    // One tab-separated row per account (name, saved range, password state, and "default" on the
    // default account), then one line of settings.
    EXPECT_EQ(accounts.out, "dave\tfree\tpassword remembered\tdefault\n"
                            "automatic log-on: off, arrears prompt: on\n");

    const std::filesystem::path config = s_folder->Path() / workdir / "config";
    // The sealed settings file must be readable and writable by its owner only.
    EXPECT_EQ(testsupport::PermissionBits(config), 0600u);
    const std::string sealed = testsupport::ReadBytes(config);
    // Neither the password, the name of the settings document's root element nor the user name may
    // appear in the sealed bytes.
    EXPECT_EQ(sealed.find("Dave-pass-4"), std::string::npos);
    EXPECT_EQ(sealed.find("VORNClientConfig"), std::string::npos);
    EXPECT_EQ(sealed.find("dave"), std::string::npos);
}

TEST_F(VornctlTest, ConnectWithoutUserLogsTheDefaultAccountOn) {
    const std::string workdir = NewWorkdir("automatic");
    ASSERT_EQ(
        Vornctl({"connect", "-u", "dave", "-p", "Dave-pass-4", "--auto-logon", "--range", "paid"},
                "", workdir)
            .exitCode,
        0);
    EXPECT_EQ(Vornctl({"accounts"}, "", workdir).out, "dave\tpaid\tpassword remembered\tdefault\n"
                                                      "automatic log-on: on, arrears prompt: on\n");

    // The saved paid range is used, as automatic log-on would.
    const ProgramRun automatic = Vornctl({"connect"}, "", workdir);
    EXPECT_EQ(automatic.exitCode, 0) << automatic.err;
    EXPECT_NE(automatic.out.find("用户名\tdave\n"), std::string::npos);
    EXPECT_NE(automatic.out.find("访问范围\t免费地址、收费地址\n"), std::string::npos);

    // Forgetting the default account also ends automatic log-on.
    EXPECT_EQ(Vornctl({"forget", "dave"}, "", workdir).exitCode, 0);
    EXPECT_EQ(Vornctl({"accounts"}, "", workdir).out,
              "automatic log-on: off, arrears prompt: on\n");
    // With no default account left, a bare connect exits 2 and asks for -u.
    const ProgramRun none = Vornctl({"connect"}, "", workdir);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err, "vornctl: there is no default account; give -u USER\n");
}

TEST_F(VornctlTest, SavedRangeIsFreeUnlessTheAccountLogsOnAutomatically) {
    const std::string workdir = NewWorkdir("ranges");
    // --save alone stores the account without a password, which is listed as "no password".
    ASSERT_EQ(
        Vornctl({"connect", "-u", "heidi", "-p", "Heidi-pass-8", "--save"}, "", workdir).exitCode,
        0);
    ASSERT_EQ(Vornctl({"connect", "-u", "dave", "-p", "Dave-pass-4", "--remember-password",
                       "--range", "paid"},
                      "", workdir)
                  .exitCode,
              0);
    // Accounts are listed in the order they were saved. dave asked for the paid range but is
    // listed as free, because he was saved without --auto-logon.
    EXPECT_EQ(Vornctl({"accounts"}, "", workdir).out,
              "heidi\tfree\tno password\n"
              "dave\tfree\tpassword remembered\tdefault\n"
              "automatic log-on: off, arrears prompt: on\n");

    // Saving heidi again makes her the default, without a password to log on with.
    ASSERT_EQ(
        Vornctl({"connect", "-u", "heidi", "-p", "Heidi-pass-8", "--save"}, "", workdir).exitCode,
        0);
    // heidi is now the default but has no remembered password, so a bare connect exits 1 instead
    // of asking for one.
    const ProgramRun noPassword = Vornctl({"connect"}, "", workdir);
    EXPECT_EQ(noPassword.exitCode, 1);
    EXPECT_EQ(noPassword.err,
              "vornctl: the default account has no remembered password; give -u USER\n");

    // Forgetting an unknown name exits 1 and names that account; --all removes every account and
    // leaves only the settings line.
    const ProgramRun unknown = Vornctl({"forget", "nobody"}, "", workdir);
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err, "vornctl: there is no saved account \"nobody\"\n");
    EXPECT_EQ(Vornctl({"forget", "--all"}, "", workdir).exitCode, 0);
    EXPECT_EQ(Vornctl({"accounts"}, "", workdir).out,
              "automatic log-on: off, arrears prompt: on\n");
}

TEST_F(VornctlTest, FailedConnectSavesNothing) {
    const std::string workdir = NewWorkdir("failing");
    // The connect fails with a wrong password, so --auto-logon must not create the sealed config
    // file at all.
    EXPECT_EQ(
        Vornctl({"connect", "-u", "heidi", "-p", "wrong-pw", "--auto-logon"}, "", workdir).exitCode,
        1);
    EXPECT_FALSE(std::filesystem::exists(s_folder->Path() / workdir / "config"));
}

TEST_F(VornctlTest, SettingsElementNamesTheGateway) {
    const std::string workdir = NewWorkdir("configured");
    // No --gateway is given below, so the only source for the server's host and port is the Server
    // element of config.xml.
    s_folder->Write(workdir + "/config.xml",
                    "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>"
                    "<Style ConPrompt=\"false\" AutoLogon=\"false\"/><Log/>"
                    "<Server Host=\"localhost\" Port=\"" +
                        std::to_string(s_port) + "\"/></VORNClientConfig>\n");
    const ProgramRun run =
        testsupport::RunProgram(VORNCTL_PATH,
                                {"--workdir", (s_folder->Path() / workdir).string(), "connect",
                                 "-u", "heidi", "-p", "Heidi-pass-8"},
                                "", s_folder->Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The plain document was sealed into "config" on first use.
    EXPECT_TRUE(std::filesystem::exists(s_folder->Path() / workdir / "config"));
}

// --- Settings that cannot be read -----------------------------------------------------------

// The settings document of a deployment whose gateway is the suite's gatewayd.
std::string PlainSettings(std::uint16_t port, const std::string& accounts = "") {
    return "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>"
           "<Style ConPrompt=\"false\" AutoLogon=\"false\"/><Log>" +
           accounts + "</Log><Server Host=\"localhost\" Port=\"" + std::to_string(port) +
           "\"/></VORNClientConfig>\n";
}

// The three ways a test damages the sealed config after vornctl wrote it.
enum class Damage { OtherMachine, FlippedByte, Truncated };

struct UnreadableCase {
    const char* name;
    Damage damage;
    std::string why; // how standard error explains it
};

void PrintTo(const UnreadableCase& unreadable, std::ostream* out) {
    *out << unreadable.name;
}

class VornctlUnreadableSettings : public VornctlTest,
                                  public testing::WithParamInterface<UnreadableCase> {};

// The workdir first gets a config.xml and a successful --remember-password connect, which leaves a
// sealed config; the test then damages it and writes the damaged bytes back.
TEST_P(VornctlUnreadableSettings, AreReportedAndNeverReplaced) {
    const std::string workdir = NewWorkdir(std::string("unreadable-") + GetParam().name);
    const std::filesystem::path folder = s_folder->Path() / workdir;
    s_folder->Write(workdir + "/config.xml", PlainSettings(s_port));
    ASSERT_EQ(
        Vornctl({"connect", "-u", "dave", "-p", "Dave-pass-4", "--remember-password"}, "", workdir)
            .exitCode,
        0);
    std::string config = testsupport::ReadBytes(folder / "config");
    switch (GetParam().damage) {
    // The plain settings are sealed again under a fixed machine identity, and the result replaces
    // the config that vornctl wrote.
    case Damage::OtherMachine: {
        std::string error;
        ASSERT_TRUE(
            config::ProtectData(platform::CFixedMachineIdentity("0123456789abcdef0123456789abcdef"),
                                PlainSettings(s_port), config, &error));
        break;
    }
    case Damage::FlippedByte:
        // Flips the lowest bit of the middle byte; for a 301-byte file that is index 150.
        config[config.size() / 2] = static_cast<char>(config[config.size() / 2] ^ 0x01);
        break;
    case Damage::Truncated:
        // Drops the last 10 bytes of the sealed file.
        config.resize(config.size() - 10);
        break;
    }
    testsupport::WriteBytes(folder / "config", config);

    const std::string message = "vornctl: \"config\" cannot be read: " + GetParam().why +
                                "; to start afresh, move it away\n";
    // Every command that needs the saved settings must refuse with the same message, exit 1 and
    // print nothing on standard output.
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"accounts"}, {"forget", "--all"}, {"forget", "dave"}, {"connect"}}) {
        const ProgramRun run = Vornctl(command, "", workdir);
        EXPECT_EQ(run.exitCode, 1) << command[0];
        EXPECT_EQ(run.err, message) << command[0];
        EXPECT_EQ(run.out, "") << command[0];
    }
    // A connect with its account still goes through, to the server of config.xml, and says
    // that nothing was saved.
    const ProgramRun connect = testsupport::RunProgram(
        VORNCTL_PATH,
        {"--workdir", folder.string(), "connect", "-u", "heidi", "-p", "Heidi-pass-8", "--save"},
        "", s_folder->Path());
    EXPECT_EQ(connect.exitCode, 0) << connect.err;
    EXPECT_EQ(connect.out.rfind("状态\t已连接\n", 0), 0u);
    EXPECT_EQ(connect.err, "vornctl: warning: \"config\" cannot be read: " + GetParam().why +
                               "; to start afresh, move it away\n"
                               "vornctl: warning: connected, but the account was not saved, "
                               "since the settings cannot be opened\n");
    // Despite --save, the damaged file is left byte for byte as it was.
    EXPECT_EQ(testsupport::ReadBytes(folder / "config"), config);
}

// The last argument names each instance after its name field, so those names must be valid
// googletest names (letters, digits and underscores, with no spaces).
INSTANTIATE_TEST_SUITE_P(
    Files, VornctlUnreadableSettings,
    testing::Values(UnreadableCase{"other_machine", Damage::OtherMachine,
                                   "it was sealed on another machine, or it has been damaged"},
                    UnreadableCase{"flipped_byte", Damage::FlippedByte,
                                   "it was sealed on another machine, or it has been damaged"},
                    UnreadableCase{"truncated", Damage::Truncated,
                                   "it was sealed on another machine, or it has been damaged"}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

TEST_F(VornctlTest, OnlyTheFirstTenAccountsAreOffered) {
    const std::string workdir = NewWorkdir("twelve");
    std::string accounts;
    // Writes twelve accounts, u0 to u11, and makes u10, the eleventh, the default.
    for (int i = 0; i < 12; ++i) {
        accounts += "<UserInfo Username=\"u" + std::to_string(i) +
                    "\" Access=\"domestic\" Password=\"Erin-pass-5\"/>";
    }
    s_folder->Write(workdir + "/config.xml",
                    PlainSettings(s_port, accounts + "<DefaultUser>u10</DefaultUser>"));
    const ProgramRun list = Vornctl({"accounts"}, "", workdir);
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // Ten account rows plus the settings line make 11 newlines, so u10 and u11 are not listed.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 11) << list.out;
    EXPECT_EQ(list.out.find("u10"), std::string::npos);

    const ProgramRun connect = Vornctl({"connect"}, "", workdir);
    // The default u10 is not among the ten offered, so a bare connect behaves as if there were no
    // default account and exits 2.
    EXPECT_EQ(connect.exitCode, 2);
    EXPECT_EQ(connect.err, "vornctl: there is no default account; give -u USER\n");
}

// --- Several vornctl at once ------------------------------------------------------------------

TEST_F(VornctlTest, OverlappingSavesKeepEveryAccount) {
    const std::string workdir = NewWorkdir("overlapping");
    const std::vector<std::pair<std::string, std::string>> accounts = {{"bob", "Bob-pass-1"},
                                                                       {"grace", "Grace pw 7"},
                                                                       {"dave", "Dave-pass-4"},
                                                                       {"heidi", "Heidi-pass-8"}};
    std::vector<pid_t> runs;
    for (const auto& [name, password] : accounts) {
        // All four runs start before any is waited for, so their saves to the same workdir
        // overlap; each one's output goes to files named after the workdir and the account.
        runs.push_back(
            testsupport::SpawnProgram(VORNCTL_PATH,
                                      {"--workdir", (s_folder->Path() / workdir).string(),
                                       "--gateway", "localhost:" + std::to_string(s_port),
                                       "connect", "-u", name, "-p", password, "--save"},
                                      {"", s_folder->Path() / (workdir + "-" + name + ".out"),
                                       s_folder->Path() / (workdir + "-" + name + ".err")}));
    }
    for (const pid_t pid : runs) {
        // A pid of zero or less means the spawn itself failed.
        ASSERT_GT(pid, 0);
        const std::optional<int> status = testsupport::WaitForProgram(pid);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    const ProgramRun list = Vornctl({"accounts"}, "", workdir);
    for (const auto& [name, password] : accounts) {
        // Every account must appear, so no overlapping save may have overwritten another's.
        EXPECT_NE(list.out.find(name + "\tfree\tno password"), std::string::npos) << list.out;
    }
}

// A scripted server on loopback that the working directory trusts.
class VornctlScriptedServer : public testing::Test {
protected:
    void StartServer(std::vector<testsupport::ConnectionScript> scripts) {
        m_server = std::make_unique<testsupport::CTlsTestServer>(
            m_credentials.serverCertificatePem, m_credentials.serverKeyPem, std::move(scripts));
        m_folder.Write("ca.cer", m_credentials.caCertificatePem);
    }

    std::vector<std::string> Arguments(const std::vector<std::string>& command) const {
        // The gateway is named by address, matching the name the certificate was issued for.
        std::vector<std::string> full = {"--workdir", m_folder.Path().string(), "--gateway",
                                         "127.0.0.1:" + std::to_string(m_server->Port())};
        full.insert(full.end(), command.begin(), command.end());
        return full;
    }

    ProgramRun Vornctl(const std::vector<std::string>& command) const {
        return testsupport::RunProgram(VORNCTL_PATH, Arguments(command), "", m_scratch.Path());
    }

    // Declared before the other members, so it is initialized first; each test gets freshly issued
    // credentials.
    const gatewayd::Credentials m_credentials = gatewayd::IssueCredentials({"127.0.0.1"});
    CTempFolder m_folder;
    CTempFolder m_scratch;
    std::unique_ptr<testsupport::CTlsTestServer> m_server;
};

// A successful answer behind an HTTP/1.0 status line: the key=value fields sit between the start
// and end markers and name carol as the user.
const std::string kConnected =
    "HTTP/1.0 200 OK\r\n\r\nVORNCLIENT_START SUCCESS=YES USERNAME=carol FIXRATE=NO "
    "SCOPE=domestic DEFICIT=NO CONNECTIONS=1 BALANCE=2 IP=127.0.0.1 MESSAGE=m VORNCLIENT_END";

TEST_F(VornctlScriptedServer, ForgettingDuringASlowConnectIsNotUndone) {
    auto held = testsupport::ConnectionScript::Answer(kConnected);
    // A held answer is not sent until Release is called, which keeps the connect waiting
    // mid-request.
    held.held = true;
    StartServer({held});
    m_folder.Write("config.xml",
                   "<VORNClientConfig><Style ConPrompt=\"false\" AutoLogon=\"true\"/><Log>"
                   "<UserInfo Username=\"alice\" Access=\"overall\" Password=\"Secret-99\"/>"
                   "<DefaultUser>alice</DefaultUser></Log></VORNClientConfig>");
    // Running accounts first has vornctl take up config.xml before the connect and the forget
    // overlap.
    ASSERT_EQ(Vornctl({"accounts"}).exitCode, 0);

    const pid_t connect = testsupport::SpawnProgram(
        VORNCTL_PATH,
        Arguments({"connect", "-u", "carol", "-p", "Carol pw 7", "--remember-password"}),
        {"", m_scratch / "connect.out", m_scratch / "connect.err"});
    ASSERT_GT(connect, 0);
    // Returns once the held request has arrived, so the forget below runs while the connect waits
    // for its answer.
    ASSERT_TRUE(m_server->WaitForHeldRequest());
    const ProgramRun forget = Vornctl({"forget", "--all"});
    EXPECT_EQ(forget.exitCode, 0) << forget.err;
    m_server->Release();
    const std::optional<int> status = testsupport::WaitForProgram(connect);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << testsupport::ReadFile(m_scratch / "connect.err");

    // The connect's save lands on the settings as the forget left them: alice is gone, and
    // automatic log-on, ended with her, stays off, while carol is added as the default.
    EXPECT_EQ(Vornctl({"accounts"}).out, "carol\tfree\tpassword remembered\tdefault\n"
                                         "automatic log-on: off, arrears prompt: off\n");
}

// --- Text from the server ------------------------------------------------------------------

TEST_F(VornctlScriptedServer, ShowsControlCharactersFromTheServerEscaped) {
    // "余额" in GBK: a value that would print a false balance row of its own.
    const std::string balanceLabel = "\xD3\xE0\xB6\xEE";
    // The two scripted answers serve the two connects below in order: a success with crafted
    // fields, then a refusal whose reason carries control characters.
    StartServer({testsupport::ConnectionScript::Answer(
                     "VORNCLIENT_START SUCCESS=YES USERNAME=a\n" + balanceLabel +
                     "\t9999 FIXRATE=NO SCOPE=domestic DEFICIT=NO CONNECTIONS=\x1b[2J1 BALANCE=2 "
                     "IP=127.0.0.1 MESSAGE=m VORNCLIENT_END"),
                 testsupport::ConnectionScript::Answer(
                     "VORNCLIENT_START SUCCESS=NO REASON=\x1b]0;owned\x07\r\nbad VORNCLIENT_END")});
    const ProgramRun connected = Vornctl({"connect", "-u", "grace", "-p", "Grace pw 7"});
    EXPECT_EQ(connected.exitCode, 0) << connected.err;
    // The newline and tab inside the user name become \x0a and \x09, so the false balance row
    // stays inside the user row.
    EXPECT_NE(connected.out.find("用户名\ta\\x0a余额\\x099999\n"), std::string::npos)
        << connected.out;
    EXPECT_NE(connected.out.find("当前连接\t\\x1b[2J1\n"), std::string::npos) << connected.out;
    // Nine newlines, one per status row as in ConnectPrintsTheStatusRows: no injected line break
    // got through.
    EXPECT_EQ(std::count(connected.out.begin(), connected.out.end(), '\n'), 9);

    const ProgramRun refused = Vornctl({"connect", "-u", "grace", "-p", "Grace pw 7"});
    EXPECT_EQ(refused.exitCode, 4);
    // The refusal's reason is printed with ESC, BEL, CR and LF all escaped, and the connect exits
    // 4.
    EXPECT_EQ(refused.err, "vornctl: \\x1b]0;owned\\x07\\x0d\\x0abad\n");
}

TEST(VornctlHelp, DescribesEveryCommand) {
    const CTempFolder folder;
    // Help needs no workdir or gateway; it must exit 0.
    const ProgramRun run = testsupport::RunProgram(VORNCTL_PATH, {"--help"}, "", folder.Path());
    EXPECT_EQ(run.exitCode, 0);
    // Each command and option named here must appear somewhere in the help text.
    for (const char* command :
         {"connect", "disconnect", "disconnect-all", "--password-stdin", "accounts", "forget",
          "--auto-logon", "announcements", "report", "guard [--once]", "watch [--seconds N]"}) {
        EXPECT_NE(run.out.find(command), std::string::npos) << command;
    }
    // As the "disconnect all refused" case shows, every refusal of disconnect-all exits 4.
    EXPECT_NE(run.out.find("disconnect-all: 1 missing password, 2 missing user name, 4 any "
                           "refusal by the\n  server (a wrong password included)"),
              std::string::npos)
        << run.out;
}

} // namespace
