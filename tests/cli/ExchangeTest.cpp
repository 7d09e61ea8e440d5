/*
 * Runs vornctl as a separate program for keep and connect, checking how signals end its exchanges,
 * how it finds the gateway and its trusted certificates, and which TLS cipher suites it offers.
 * The keep tests use a scripted TLS server of the test whose scripts either answer a logon or hold
 * a request unanswered until Release. The gateway tests use a real gatewayd on IPv6 loopback, an
 * empty folder with no certificates, or a bare loopback listener that captures vornctl's first TLS
 * record. That record is parsed by hand and its cipher suites compared, in order, with what a
 * client of the linked OpenSSL offers by default.
 */
#include "tests/support/BackgroundRun.h"
#include "tests/support/GatewaydProcess.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TlsTestServer.h"
#include "tools/gatewayd/Certificates.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using testsupport::CBackgroundRun;
using testsupport::ConnectionScript;
using testsupport::CTempFolder;
using testsupport::ProgramRun;

// A 200 response whose body reports a successful logon for carol.
const std::string kConnected =
    "HTTP/1.0 200 OK\r\n\r\nVORNCLIENT_START SUCCESS=YES USERNAME=carol FIXRATE=NO "
    "SCOPE=domestic DEFICIT=NO CONNECTIONS=1 BALANCE=2 IP=127.0.0.1 MESSAGE=m VORNCLIENT_END";

// Carries the same answer but with held set, so the server keeps the request unanswered until
// Release.
ConnectionScript Held() {
    ConnectionScript held = ConnectionScript::Answer(kConnected);
    held.held = true;
    return held;
}

// vornctl keep against a TLS server of the test that trusts it; the heartbeat servers
// never answer.
class KeepAgainstAHoldingServer : public testing::Test {
protected:
    // The scripts are given in the order of the requests each test expects; ca.cer holds the
    // issuing CA, so vornctl trusts the server.
    void StartServer(std::vector<ConnectionScript> scripts) {
        m_server = std::make_unique<testsupport::CTlsTestServer>(
            m_credentials.serverCertificatePem, m_credentials.serverKeyPem, std::move(scripts));
        m_folder.Write("ca.cer", m_credentials.caCertificatePem);
        // The settings name no server, so the gateway comes only from --gateway.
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

// Parameterized by the number of the signal that stops keep.
class KeepFirstConnectStop : public KeepAgainstAHoldingServer,
                             public testing::WithParamInterface<int> {};

// keep's first connect request is held by the server; the stop signal alone must end it, with
// status 0 and a line ending in " stopped".
TEST_P(KeepFirstConnectStop, EndsTheExchangeAndExitsAsAfterAStop) {
    StartServer({Held()});
    const auto keep = StartKeep();
    ASSERT_TRUE(m_server->WaitForHeldRequest()) << keep->Err();
    // Timed from before Stop sends the signal, so the measure includes how long keep takes to
    // exit.
    const auto signalledAt = std::chrono::steady_clock::now();
    // Held far longer than the exchange's own bound: only the stop ends it with status 0.
    EXPECT_EQ(keep->Stop(GetParam()), 0) << keep->Err();
    const auto took = std::chrono::steady_clock::now() - signalledAt;
    // Released only after keep has exited, so the held request could not have been what ended it.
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

// The first request is answered; after " reach " appears, SIGTERM starts the stop, whose
// disconnect the server holds, and SIGINT must then end that disconnect with exit code 4.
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
    // One account, carol, allowed up to 3 connections; gatewayd binds ::1, takes a free TLS port
    // and writes it to the port file.
    const CTempFolder folder;
    folder.Write("accounts.ini", "[carol]\npassword = Carol pw 7\nconnection-limit = 3\n");
    testsupport::CGatewaydProcess gatewayd(folder.Path());
    ASSERT_TRUE(
        gatewayd.Start({"--dir", (folder.Path() / "gateway").string(), "--accounts",
                        (folder.Path() / "accounts.ini").string(), "--bind", "::1", "--tls-port",
                        "0", "--port-file", (folder.Path() / "port").string()}));
    // value_or(0) turns a port that never came into 0, which the next assertion rejects.
    const std::uint16_t port = gatewayd.WaitForPort(folder.Path() / "port").value_or(0);
    ASSERT_NE(port, 0) << gatewayd.Stderr();
    const std::filesystem::path workdir = folder.Path() / "client";
    std::filesystem::create_directories(workdir);
    // The client trusts the CA that gatewayd keeps in its own folder.
    std::filesystem::copy_file(folder.Path() / "gateway" / "ca.cer", workdir / "ca.cer");

    // The IPv6 address is bracketed so the colon before the port is told apart from those inside
    // the address.
    const ProgramRun run = testsupport::RunProgram(VORNCTL_PATH,
                                                   {"--workdir", workdir.string(), "--gateway",
                                                    "[::1]:" + std::to_string(port), "connect",
                                                    "-u", "carol", "-p", "Carol pw 7"},
                                                   "", folder.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("状态\t已连接\n用户名\tcarol\n", 0), 0U) << run.out;
    // gatewayd's own count confirms that the connection was made for carol.
    EXPECT_EQ(testsupport::SendGatewaydCommand(folder.Path() / "gateway", "connections carol"),
              "ok 1");
    gatewayd.Signal(SIGTERM);
    gatewayd.WaitForExit();
}

// An empty folder with no ca.cer: exit code 4, and a message naming where the certificates are
// expected, followed by the system's reason in parentheses.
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

// The first TLS record that a client sends on a connection accepted from listener, read
// whole; empty when none comes within a generous bound.
std::string ReadFirstRecord(int listener) {
    // Each wait, for the connection and for each chunk, is bounded separately by this.
    constexpr int kBoundMs = 20'000;
    pollfd waited{listener, POLLIN, 0};
    if (poll(&waited, 1, kBoundMs) != 1) {
        return {};
    }
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    std::string record;
    // Once the 5 header bytes have come, wanted becomes 5 plus the big-endian length in bytes 3
    // and 4; for 0x01 and 0x2c it is 5 + 300 = 305.
    std::size_t wanted = 5; // the record's header, then the length it gives
    while (connection >= 0 && record.size() < wanted) {
        pollfd readable{connection, POLLIN, 0};
        std::array<char, 4096> chunk{};
        // A wait that times out counts as -1, which ends the loop like a closed connection.
        const ssize_t got = poll(&readable, 1, kBoundMs) == 1
                                ? recv(connection, chunk.data(), chunk.size(), 0)
                                : -1;
        if (got <= 0) {
            break;
        }
        record.append(chunk.data(), static_cast<std::size_t>(got));
        if (record.size() >= 5) {
            wanted = 5 + ((static_cast<std::size_t>(static_cast<unsigned char>(record[3])) << 8) |
                          static_cast<unsigned char>(record[4]));
        }
    }
    if (connection >= 0) {
        close(connection);
    }
    // A record cut short by a close or a timeout gives an empty string.
    return record.size() >= wanted ? record : std::string();
}

// The cipher suites that a ClientHello record offers, in its order, without the
// renegotiation signal.
std::vector<unsigned> OfferedSuites(std::string_view hello) {
    // Bytes past the end read as 0, so a short record yields a short or empty list instead of
    // reading out of range.
    const auto byte = [&hello](std::size_t at) {
        return at < hello.size() ? static_cast<unsigned>(static_cast<unsigned char>(hello[at]))
                                 : 0U;
    };
    // Record header 5, handshake header 4, version 2, random 32, then the session id.
    std::size_t at = 5 + 4 + 2 + 32;
    // Skips the session id's length byte and the id; for a 32-byte id, at goes from 43 to 76.
    at += 1 + byte(at);
    // The two-byte length, in bytes, of the list of suites that follows.
    const std::size_t length = (byte(at) << 8) | byte(at + 1);
    std::vector<unsigned> suites;
    // Each suite is two bytes, read only while both lie inside the list; 0x00FF is the empty
    // renegotiation info signal, which is no cipher.
    for (std::size_t i = at + 2; i + 1 < at + 2 + length; i += 2) {
        const unsigned suite = (byte(i) << 8) | byte(i + 1);
        if (suite != 0x00FF) {
            suites.push_back(suite);
        }
    }
    return suites;
}

// The cipher suites that a TLS client of this library offers with its defaults.
std::vector<unsigned> DefaultSuites() {
    // Each step runs only when the one before succeeded; a null stack counts as -1, which max
    // turns into 0 suites.
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = context == nullptr ? nullptr : SSL_new(context);
    // SSL_get1_supported_ciphers returns a stack the caller owns, freed below along with the SSL
    // and the context.
    STACK_OF(SSL_CIPHER)* ciphers = ssl == nullptr ? nullptr : SSL_get1_supported_ciphers(ssl);
    const int count = std::max(sk_SSL_CIPHER_num(ciphers), 0);
    std::vector<unsigned> suites;
    suites.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The two-byte id each suite carries on the wire, comparable with what OfferedSuites
        // reads.
        suites.push_back(SSL_CIPHER_get_protocol_id(sk_SSL_CIPHER_value(ciphers, i)));
    }
    sk_SSL_CIPHER_free(ciphers);
    SSL_free(ssl);
    SSL_CTX_free(context);
    return suites;
}

// vornctl sets its TLS library up without the table that finds ciphers by their old names:
// it must still offer every cipher suite that the library's defaults offer.
TEST(VornctlGateway, OffersEveryCipherSuiteOfTheLibrarysDefaults) {
    const CTempFolder folder;
    folder.Write("ca.cer", gatewayd::IssueCredentials({"127.0.0.1"}).caCertificatePem);
    // A loopback socket and its port; the backlog of 1 is enough for the one connection vornctl
    // makes.
    const auto [listener, port] = testsupport::BindLoopback();
    ASSERT_GE(listener, 0);
    ASSERT_EQ(listen(listener, 1), 0);
    // Standard input from /dev/null, output and errors to files in the folder.
    const pid_t vornctl = testsupport::SpawnProgram(
        VORNCTL_PATH,
        {"--workdir", folder.Path().string(), "--gateway", "127.0.0.1:" + std::to_string(port),
         "connect", "-u", "carol", "-p", "Carol pw 7"},
        {"/dev/null", folder.Path() / "out", folder.Path() / "err"});
    ASSERT_GT(vornctl, 0);
    // The listener never answers; ReadFirstRecord closes the accepted connection, which leaves
    // vornctl free to end.
    const std::string hello = ReadFirstRecord(listener);
    close(listener);
    EXPECT_TRUE(testsupport::WaitForProgram(vornctl).has_value());

    ASSERT_FALSE(hello.empty()) << "no ClientHello came";
    const std::vector<unsigned> expected = DefaultSuites();
    ASSERT_FALSE(expected.empty());
    // Compared in order as well as in content.
    EXPECT_EQ(OfferedSuites(hello), expected);
}

} // namespace
