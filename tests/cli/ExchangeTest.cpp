#include "tests/support/BackgroundRun.h"
#include "tests/support/GatewaydProcess.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TlsTestServer.h"
#include "tools/gatewayd/Certificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::CBackgroundRun;
using testsupport::ConnectionScript;
using testsupport::CTempFolder;
using testsupport::ProgramRun;

const std::string kConnected =
    "HTTP/1.0 200 OK\r\n\r\nVORNCLIENT_START SUCCESS=YES USERNAME=carol FIXRATE=NO "
    "SCOPE=domestic DEFICIT=NO CONNECTIONS=1 BALANCE=2 IP=127.0.0.1 MESSAGE=m VORNCLIENT_END";

ConnectionScript Held() {
    ConnectionScript held = ConnectionScript::Answer(kConnected);
    held.held = true;
    return held;
}

// vornctl keep against a TLS server of the test that trusts it; the heartbeat servers
// never answer.
class KeepAgainstAHoldingServer : public testing::Test {
protected:
    void StartServer(std::vector<ConnectionScript> scripts) {
        m_server = std::make_unique<testsupport::CTlsTestServer>(
            m_credentials.serverCertificatePem, m_credentials.serverKeyPem, std::move(scripts));
        m_folder.Write("ca.cer", m_credentials.caCertificatePem);
        m_folder.Write("config.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>"
                                     "<Style ConPrompt=\"false\" AutoLogon=\"false\"/><Log/>"
                                     "<HBSCam>127.0.0.1:9</HBSCam><HBSDom>127.0.0.1:9</HBSDom>"
                                     "</VORNClientConfig>\n");
    }

    std::unique_ptr<CBackgroundRun> StartKeep() const {
        return std::make_unique<CBackgroundRun>(
            VORNCTL_PATH,
            std::vector<std::string>{"--workdir", m_folder.Path().string(), "--gateway",
                                     "127.0.0.1:" + std::to_string(m_server->Port()), "keep", "-u",
                                     "carol", "-p", "Carol pw 7"},
            m_scratch.Path(), "keep");
    }

    const gatewayd::Credentials m_credentials = gatewayd::IssueCredentials({"127.0.0.1"});
    CTempFolder m_folder;
    CTempFolder m_scratch;
    std::unique_ptr<testsupport::CTlsTestServer> m_server;
};

class KeepFirstConnectStop : public KeepAgainstAHoldingServer,
                             public testing::WithParamInterface<int> {};

TEST_P(KeepFirstConnectStop, EndsTheExchangeAndExitsAsAfterAStop) {
    StartServer({Held()});
    const auto keep = StartKeep();
    ASSERT_TRUE(m_server->WaitForHeldRequest()) << keep->Err();
    const auto signalledAt = std::chrono::steady_clock::now();
    // Held far longer than the exchange's own bound: only the stop ends it with status 0.
    EXPECT_EQ(keep->Stop(GetParam()), 0) << keep->Err();
    const auto took = std::chrono::steady_clock::now() - signalledAt;
    m_server->Release();
    std::cout << "keep ended "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms after the signal\n";
    EXPECT_LT(took, std::chrono::seconds(10)); // a safety net; "at once" is far less
    EXPECT_TRUE(keep->Out().ends_with(" stopped\n")) << keep->Out();
    EXPECT_EQ(keep->Err(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, KeepFirstConnectStop, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

TEST_F(KeepAgainstAHoldingServer, ASecondSignalEndsTheLastDisconnect) {
    StartServer({ConnectionScript::Answer(kConnected), Held()});
    const auto keep = StartKeep();
    ASSERT_NE(keep->WaitForOutputHolding(" reach ").find(" reach "), std::string::npos)
        << keep->Err();
    ASSERT_TRUE(keep->Signal(SIGTERM));
    ASSERT_TRUE(m_server->WaitForHeldRequest()) << keep->Err();
    EXPECT_EQ(keep->Stop(SIGINT), 4) << keep->Err();
    m_server->Release();
    EXPECT_TRUE(
        keep->Out().ends_with(" stopped; the disconnect failed: the operation was stopped\n"))
        << keep->Out();
}

// --- Where the server is, and what it is trusted by ------------------------------------------

TEST(VornctlGateway, ConnectsToABracketedIpv6Address) {
    const CTempFolder folder;
    folder.Write("accounts.ini", "[carol]\npassword = Carol pw 7\nconnection-limit = 3\n");
    testsupport::CGatewaydProcess gatewayd(folder.Path());
    ASSERT_TRUE(
        gatewayd.Start({"--dir", (folder.Path() / "gateway").string(), "--accounts",
                        (folder.Path() / "accounts.ini").string(), "--bind", "::1", "--tls-port",
                        "0", "--port-file", (folder.Path() / "port").string()}));
    const std::uint16_t port = gatewayd.WaitForPort(folder.Path() / "port").value_or(0);
    ASSERT_NE(port, 0) << gatewayd.Stderr();
    const std::filesystem::path workdir = folder.Path() / "client";
    std::filesystem::create_directories(workdir);
    std::filesystem::copy_file(folder.Path() / "gateway" / "ca.cer", workdir / "ca.cer");

    const ProgramRun run = testsupport::RunProgram(VORNCTL_PATH,
                                                   {"--workdir", workdir.string(), "--gateway",
                                                    "[::1]:" + std::to_string(port), "connect",
                                                    "-u", "carol", "-p", "Carol pw 7"},
                                                   "", folder.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("状态\t已连接\n用户名\tcarol\n", 0), 0U) << run.out;
    EXPECT_EQ(testsupport::SendGatewaydCommand(folder.Path() / "gateway", "connections carol"),
              "ok 1");
    gatewayd.Signal(SIGTERM);
    gatewayd.WaitForExit();
}

TEST(VornctlGateway, SaysWhereTheTrustedCertificatesAreExpected) {
    const CTempFolder folder;
    const ProgramRun run =
        testsupport::RunProgram(VORNCTL_PATH,
                                {"--workdir", folder.Path().string(), "--gateway", "127.0.0.1:9",
                                 "connect", "-u", "carol", "-p", "Carol pw 7"},
                                "", folder.Path());
    EXPECT_EQ(run.exitCode, 4);
    const std::string expected = "vornctl: 无效的证书: the trusted certificates could not be "
                                 "loaded; they are expected in " +
                                 (folder.Path() / "ca.cer").string() + " (";
    EXPECT_EQ(run.err.rfind(expected, 0), 0U) << run.err;
    EXPECT_NE(run.err.find("No such file or directory)\n"), std::string::npos) << run.err;
}

} // namespace
