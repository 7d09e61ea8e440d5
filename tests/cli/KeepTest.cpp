/*
 * Runs vornctl keep against one shared gatewayd whose accounts each allow a single connection.
 * Each test checks what keep prints and how many connections gatewayd counts for the account
 * afterwards. Control sends a line over gatewayd's command channel, such as "connections drop" or
 * "drop drop", and returns the reply, e.g. "ok 1". Suspend and resume come from a fake logind on a
 * private system bus, and refused reconnects use a scripted TLS server in place of gatewayd. Each
 * test uses its own account and working-directory name.
 */
#include "tests/support/BackgroundRun.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RespondingGatewayd.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TlsTestServer.h"
#include "tools/gatewayd/Certificates.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::CBackgroundRun;
using testsupport::CRespondingGatewayd;
using testsupport::CTempFolder;
using testsupport::Occurrences;

// Each test has an account of its own, so that their connection counts stay apart.
constexpr const char* kAccounts = "[drop]\npassword = Drop-pass-1\nconnection-limit = 1\n"
                                  "[term]\npassword = Term-pass-1\nconnection-limit = 1\n"
                                  "[stay]\npassword = Stay-pass-1\nconnection-limit = 1\n"
                                  "[fail]\npassword = Fail-pass-1\nconnection-limit = 1\n"
                                  "[wake]\npassword = Wake-pass-1\nconnection-limit = 1\n"
                                  "[hang]\npassword = Hang-pass-1\nconnection-limit = 1\n"
                                  "[full]\npassword = Full-pass-1\nconnection-limit = 1\n";

// One gatewayd with both heartbeat responders for the suite.
class KeepTest : public testing::Test {
protected:
    // Started once with the accounts above; the suite's tests all share it.
    static void SetUpTestSuite() {
        s_gatewayd = std::make_unique<CRespondingGatewayd>(kAccounts);
        ASSERT_TRUE(s_gatewayd->Started()) << s_gatewayd->Stderr();
    }

    static void TearDownTestSuite() { s_gatewayd.reset(); }

    // A working directory that trusts gatewayd, with settings naming its responders (or the
    // heartbeat entries given).
    static std::filesystem::path Workdir(const std::string& name, std::string entries = "") {
        // Empty entries mean gatewayd's own responders; a non-empty string replaces them, as the
        // no_heartbeat_servers case does.
        if (entries.empty()) {
            entries = "<HBSCam>127.0.0.1:" + std::to_string(s_gatewayd->Ports().campus) +
                      "</HBSCam><HBSDom>127.0.0.1:" + std::to_string(s_gatewayd->Ports().domestic) +
                      "</HBSDom>";
        }
        // copy_file without overwrite fails if ca.cer is already there, so each name can be used
        // only once per suite run.
        std::filesystem::path workdir = s_gatewayd->Folder() / name;
        std::filesystem::create_directories(workdir);
        std::filesystem::copy_file(s_gatewayd->StateDir() / "ca.cer", workdir / "ca.cer");
        // The settings have no Server element, so the gateway comes only from --gateway.
        testsupport::WriteBytes(workdir / "config.xml",
                                "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>"
                                "<Style ConPrompt=\"false\" AutoLogon=\"false\"/><Log/>" +
                                    entries + "</VORNClientConfig>\n");
        return workdir;
    }

    static std::vector<std::string> Arguments(const std::filesystem::path& workdir,
                                              const std::vector<std::string>& options) {
        // keep is the command, and the caller's options follow it.
        std::vector<std::string> arguments = {
            "--workdir", workdir.string(), "--gateway",
            "localhost:" + std::to_string(s_gatewayd->Ports().tls), "keep"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }

    // For example, Control("connections drop") gives "ok 1" while keep holds drop's one
    // connection.
    static std::string Control(const std::string& line) {
        return testsupport::SendGatewaydCommand(s_gatewayd->StateDir(), line);
    }

    static inline std::unique_ptr<CRespondingGatewayd> s_gatewayd;
};

TEST_F(KeepTest, ReconnectsAfterTheGatewayDropsTheConnection) {
    const std::filesystem::path workdir = Workdir("drop");
    CBackgroundRun keep(VORNCTL_PATH, Arguments(workdir, {"-u", "drop", "-p", "Drop-pass-1"}),
                        workdir, "keep");
    // The first domestic answer comes one probe cycle (5 s) after the start.
    const std::string connected = keep.WaitForOutputHolding("reach domestic\n");
    // The output must start with keep's connect status rows, before any time-stamped line.
    ASSERT_EQ(connected.rfind("状态\t已连接\n用户名\tdrop\n", 0), 0U) << connected << keep.Err();
    EXPECT_EQ(Control("connections drop"), "ok 1");

    // Makes gatewayd drop the account's connection; the reply gives how many were dropped.
    EXPECT_EQ(Control("drop drop"), "ok dropped 1");
    // Two missed domestic probes (about 20 s) bring the state down, then one reconnect.
    const std::string reconnected = keep.WaitForOutputHolding(" reconnected from ");
    // After the drop, the level falls back to campus, keep says why it reconnects, and it
    // reconnects from 127.0.0.1.
    EXPECT_NE(reconnected.find(" reach campus\n"), std::string::npos) << reconnected;
    EXPECT_NE(reconnected.find(" reconnecting: the domestic heartbeat server stopped answering\n"),
              std::string::npos)
        << reconnected;
    EXPECT_NE(reconnected.find(" reconnected from 127.0.0.1, 1 connection(s) open\n"),
              std::string::npos)
        << reconnected;
    // Still one connection: the reconnect replaced the dropped one instead of adding to it.
    EXPECT_EQ(Control("connections drop"), "ok 1");
    // The domestic responder answers again once the account is back.
    EXPECT_EQ(Occurrences(keep.WaitForOutputHolding("reach domestic\n", 2), "reach domestic\n"), 2);

    EXPECT_EQ(keep.Stop(SIGTERM), 0);
    EXPECT_NE(keep.Out().find(" stopped and disconnected\n"), std::string::npos) << keep.Out();
    // Exactly one reconnect over the whole run.
    EXPECT_EQ(Occurrences(keep.Out(), "reconnecting"), 1) << keep.Out();
    // SIGTERM disconnects, so the count goes back to 0.
    EXPECT_EQ(Control("connections drop"), "ok 0");
    EXPECT_EQ(keep.Err(), "");
}

TEST_F(KeepTest, ReconnectsAfterAResumeThatLogindAnnounces) {
    // A private bus in a temporary folder, with a fake logind on it.
    const CTempFolder busFolder;
    const testsupport::CPrivateBus bus(busFolder);
    ASSERT_TRUE(bus.IsUp());
    // vornctl inherits the address.
    const testsupport::CSystemBusAddress address(bus.Address());
    testsupport::CFakeLogind logind;
    ASSERT_TRUE(logind.IsReady());
    const std::filesystem::path workdir = Workdir("wake");
    CBackgroundRun keep(VORNCTL_PATH, Arguments(workdir, {"-u", "wake", "-p", "Wake-pass-1"}),
                        workdir, "keep");
    ASSERT_NE(keep.WaitForOutputHolding(" reach campus\n").find(" reach campus\n"),
              std::string::npos)
        << keep.Err();
    // The watch listens before the first reachability line.
    ASSERT_TRUE(logind.PrepareForSleep(false));
    std::string out = keep.WaitForOutputHolding(" reconnected from ");
    EXPECT_NE(out.find(" resumed from suspend\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" reconnecting: the machine resumed from suspend\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(" reconnected from 127.0.0.1, 1 connection(s) open\n"), std::string::npos)
        << out;
    EXPECT_EQ(Control("connections wake"), "ok 1");
    EXPECT_EQ(keep.Stop(SIGTERM), 0);
    EXPECT_EQ(Control("connections wake"), "ok 0");
    EXPECT_EQ(keep.Err(), "");
}

struct StopCase {
    std::string account;
    std::vector<std::string> options;
    int signal;
    std::string lastLine; // without its time stamp
    std::string connectionsAfter;
};

// Prints the account, so gtest failure output names the case.
std::ostream& operator<<(std::ostream& out, const StopCase& row) {
    return out << row.account;
}

class KeepStopTest : public KeepTest, public testing::WithParamInterface<StopCase> {};

TEST_P(KeepStopTest, DisconnectsUnlessToldToStay) {
    const StopCase& row = GetParam();
    const std::filesystem::path workdir = Workdir(row.account);
    // options.front() is the password and the rest are extra keep options; {"Stay-pass-1",
    // "--stay"} gives -u stay -p Stay-pass-1 --stay. options must not be empty.
    std::vector<std::string> options = {"-u", row.account, "-p", row.options.front()};
    options.insert(options.end(), row.options.begin() + 1, row.options.end());
    CBackgroundRun keep(VORNCTL_PATH, Arguments(workdir, options), workdir, "keep");
    ASSERT_NE(keep.WaitForOutputHolding(" reach campus\n").find(" reach campus\n"),
              std::string::npos)
        << keep.Err();
    EXPECT_EQ(Control("connections " + row.account), "ok 1");
    EXPECT_EQ(keep.Stop(row.signal), 0);
    // The last line, after its time stamp, must be the case's stop message.
    EXPECT_TRUE(keep.Out().ends_with(" " + row.lastLine + "\n")) << keep.Out();
    // "ok 0" when keep disconnected at the stop, "ok 1" when --stay left the connection open.
    EXPECT_EQ(Control("connections " + row.account), row.connectionsAfter);
    EXPECT_EQ(keep.Err(), "");
}

// SIGTERM and SIGHUP disconnect; SIGINT with --stay keeps the connection.
INSTANTIATE_TEST_SUITE_P(
    Signals, KeepStopTest,
    testing::Values(
        StopCase{"term", {"Term-pass-1"}, SIGTERM, "stopped and disconnected", "ok 0"},
        StopCase{"stay", {"Stay-pass-1", "--stay"}, SIGINT, "stopped, staying connected", "ok 1"},
        // A closed terminal or a dropped ssh session.
        StopCase{"hang", {"Hang-pass-1"}, SIGHUP, "stopped and disconnected", "ok 0"}),
    [](const testing::TestParamInfo<StopCase>& info) { return info.param.account; });

// A connection left open by an unclean end fills the account's limit of one.
TEST_F(KeepTest, FirstConnectDisconnectsAllWhenTheLimitIsReached) {
    const std::filesystem::path workdir = Workdir("full");
    const std::vector<std::string> account = {"-u", "full", "-p", "Full-pass-1"};
    std::vector<std::string> connect = {"--workdir", workdir.string(), "--gateway",
                                        "localhost:" + std::to_string(s_gatewayd->Ports().tls),
                                        "connect"};
    connect.insert(connect.end(), account.begin(), account.end());
    // The one-shot connect does not disconnect, so the account's single connection is already
    // taken when keep starts.
    ASSERT_EQ(testsupport::RunProgram(VORNCTL_PATH, connect, "", workdir).exitCode, 0);
    ASSERT_EQ(Control("connections full"), "ok 1");

    CBackgroundRun keep(VORNCTL_PATH, Arguments(workdir, account), workdir, "keep");
    const std::string out = keep.WaitForOutputHolding(" reach campus\n");
    // keep reports too many connections, disconnects them all, and then prints its status rows.
    EXPECT_NE(out.find(" too many connections: disconnecting all first\n状态\t已连接\n"),
              std::string::npos)
        << out << keep.Err();
    // Still 1: keep's own connection took the place of the old one.
    EXPECT_EQ(Control("connections full"), "ok 1");
    EXPECT_EQ(keep.Stop(SIGTERM), 0);
    EXPECT_TRUE(keep.Out().ends_with(" stopped and disconnected\n")) << keep.Out();
    EXPECT_EQ(Control("connections full"), "ok 0");
    EXPECT_EQ(keep.Err(), "");
}

// A gateway that forgot the connection and then refuses the password: the reconnect that a
// resume asks for fails, and nothing is left to disconnect at the stop.
struct RefusedCase {
    std::string name;
    std::vector<std::string> options;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& row) {
    return out << row.name;
}

class KeepRefusedTest : public KeepTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(KeepRefusedTest, SendsNothingMoreAfterARefusedReconnect) {
    const RefusedCase& row = GetParam();
    const gatewayd::Credentials credentials = gatewayd::IssueCredentials({"127.0.0.1"});
    const std::string http = "HTTP/1.0 200 OK\r\n\r\nVORNCLIENT_START ";
    // Replies go to connections in order: a success as carol, then a failure with reason gone,
    // then a password failure.
    testsupport::CTlsTestServer gateway(
        credentials.serverCertificatePem, credentials.serverKeyPem,
        {testsupport::ConnectionScript::Answer(
             http + "SUCCESS=YES USERNAME=carol FIXRATE=NO SCOPE=domestic DEFICIT=NO "
                    "CONNECTIONS=1 BALANCE=2 IP=127.0.0.1 MESSAGE=m VORNCLIENT_END"),
         testsupport::ConnectionScript::Answer(http + "SUCCESS=NO REASON=gone VORNCLIENT_END"),
         // "口令错误." in GBK; every later request gets it too.
         testsupport::ConnectionScript::Answer(
             http + "SUCCESS=NO REASON=\xBF\xDA\xC1\xEE\xB4\xED\xCE\xF3. VORNCLIENT_END")});
    const std::filesystem::path workdir = Workdir(row.name);
    // Replaces the ca.cer that Workdir copied, so vornctl trusts this scripted server instead of
    // gatewayd.
    testsupport::WriteBytes(workdir / "ca.cer", credentials.caCertificatePem);
    const CTempFolder busFolder;
    const testsupport::CPrivateBus bus(busFolder);
    ASSERT_TRUE(bus.IsUp());
    const testsupport::CSystemBusAddress address(bus.Address());
    testsupport::CFakeLogind logind;
    ASSERT_TRUE(logind.IsReady());

    // --gateway points at the scripted server, which sends its script whatever user and password
    // it receives.
    std::vector<std::string> arguments = {
        "--workdir",   workdir.string(),
        "--gateway",   "127.0.0.1:" + std::to_string(gateway.Port()),
        "keep",        "-u",
        "carol",       "-p",
        "Carol-pass-1"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    CBackgroundRun keep(VORNCTL_PATH, arguments, workdir, "keep");
    ASSERT_NE(keep.WaitForOutputHolding(" reach campus\n").find(" reach campus\n"),
              std::string::npos)
        << keep.Err();
    // The resume makes keep reconnect: the disconnect gets the "gone" reply and the connect gets
    // the password failure.
    ASSERT_TRUE(logind.PrepareForSleep(false));
    const std::string out = keep.WaitForOutputHolding(" reconnects stopped: ");
    EXPECT_NE(out.find(" reconnects stopped: the password is wrong or missing: "),
              std::string::npos)
        << out;
    // Three connections served: the initial connect, then the reconnect's disconnect and its
    // connect.
    ASSERT_TRUE(gateway.WaitForServed(3));
    // Stopping after reconnects have stopped exits with status 1 and ends with " stopped", with or
    // without --stay.
    EXPECT_EQ(keep.Stop(SIGTERM), 1);
    EXPECT_TRUE(keep.Out().ends_with(" stopped\n")) << keep.Out();
    // The connect, then the reconnect's disconnect and connect; no disconnect at the stop.
    EXPECT_EQ(gateway.AcceptedConnections(), 3);
}

// The same outcome is required with and without --stay.
INSTANTIATE_TEST_SUITE_P(Stops, KeepRefusedTest,
                         testing::Values(RefusedCase{"refused", {}},
                                         RefusedCase{"refused_stay", {"--stay"}}),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

struct FirstConnectCase {
    std::string name;
    std::vector<std::string> options;
    std::string entries; // empty: gatewayd's responders
    int exitCode;
    std::string errStart;
};

std::ostream& operator<<(std::ostream& out, const FirstConnectCase& row) {
    return out << row.name;
}

class KeepFirstConnectTest : public KeepTest,
                             public testing::WithParamInterface<FirstConnectCase> {};

TEST_P(KeepFirstConnectTest, EndsAsConnectWouldWhenItCannotStart) {
    const FirstConnectCase& row = GetParam();
    const std::filesystem::path workdir = Workdir(row.name, row.entries);
    // Run to completion rather than in the background, because keep must end before it starts
    // keeping.
    const testsupport::ProgramRun run =
        testsupport::RunProgram(VORNCTL_PATH, Arguments(workdir, row.options), "", workdir);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(row.errStart, 0), 0U) << run.err;
    // The fail account must hold no connection after any of these attempts.
    EXPECT_EQ(Control("connections fail"), "ok 0");
}

// A wrong password exits 1. No -u, with a workdir holding no saved account, exits 2. Settings with
// only an HBSInt entry and no HBSCam or HBSDom exit 4.
INSTANTIATE_TEST_SUITE_P(
    Refusals, KeepFirstConnectTest,
    testing::Values(
        FirstConnectCase{"wrong_password", {"-u", "fail", "-p", "nope"}, "", 1, "vornctl: "},
        FirstConnectCase{"no_default_account", {}, "", 2, "vornctl: there is no default account"},
        FirstConnectCase{"no_heartbeat_servers",
                         {"-u", "fail", "-p", "Fail-pass-1"},
                         "<HBSInt>127.0.0.1:9</HBSInt>",
                         4,
                         "vornctl: the settings name no usable heartbeat server"}),
    [](const testing::TestParamInfo<FirstConnectCase>& info) { return info.param.name; });

} // namespace
