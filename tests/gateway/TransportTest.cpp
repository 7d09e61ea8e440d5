/*
 * Tests the gateway client CQELOpenSSLVORNClient end to end against an in-process TLS test server.
 * The server follows a script for each connection: answer, send in pieces, stay silent, close, or
 * hold. The fixture issues fresh credentials for every test and writes their CA certificate into a
 * temporary trust file in SetUp. MakeClient then builds clients that trust that file and have
 * user, password and range already set. The suites cover the exact request bytes, reassembly of
 * chunked and long answers, and certificate refusal before any request byte is sent. They also
 * cover unloadable trust files, time-outs that bound name lookup and the whole exchange, the
 * outgoing interface, and a stop token fired from another thread.
 */
#include "gateway/QELOpenSSLVORNClient.h"
#include "platform/text/GbkCodec.h"
#include "tests/support/TempFile.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/fakes/ScriptedMessageBox.h"
#include "tools/gatewayd/Certificates.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using gateway::CQELOpenSSLVORNClient;
using testsupport::ConnectionScript;
using testsupport::CTlsTestServer;
using Kind = testsupport::ConnectionScript::Kind;

// Serves both as the address the client dials and as a name written into the issued server
// certificate.
constexpr const char* kHost = "127.0.0.1";
// Used where a test expects the client's own time-out to end the operation quickly.
constexpr std::chrono::milliseconds kShortTimeout{300};

// Options that trust trustFile and give each operation timeout, the rest at their defaults.
gateway::TransportOptions
Trusting(const std::filesystem::path& trustFile,
         std::chrono::milliseconds timeout = gateway::TransportOptions{}.timeout) {
    // Starts from a default-constructed value, so fields such as nameServers and outgoing stay at
    // their defaults unless a test sets them afterwards.
    gateway::TransportOptions options;
    options.trustFile = trustFile;
    options.timeout = timeout;
    return options;
}

// A minimal successful answer: status line, blank line, then one VORNCLIENT_START ...
// VORNCLIENT_END block with SUCCESS=YES and USERNAME=alice. Tests that only need a connect to
// succeed reuse it, and one test checks the parsed user name alice.
const std::string kConnectAnswer =
    "HTTP/1.0 200 OK\r\n\r\nVORNCLIENT_START SUCCESS=YES USERNAME=alice FIXRATE=NO "
    "SCOPE=domestic DEFICIT=NO CONNECTIONS=1 BALANCE=12.5 IP=127.0.0.1 MESSAGE=hi "
    "VORNCLIENT_END";

// For failure output only: comparisons run on the raw GBK bytes the client returns, and this makes
// them readable in the log.
std::string Shown(std::string_view gbk) {
    return platform::GbkToUtf8ForDisplay(gbk);
}

// The beginning of text as long as expected, so that a mismatch shows both.
std::string_view Head(std::string_view text, std::string_view expected) {
    // substr from 0 never throws, and a text shorter than expected comes back whole, so EXPECT_EQ
    // fails and prints both strings.
    return text.substr(0, expected.size());
}

std::string NetworkProblemText() {
    // The client's messages are GBK bytes, so the expected text is converted from the literal
    // before it is compared byte for byte.
    return platform::GbkFromLiteral(
        "您的网络连接可能有问题，请检查网卡、网线等，或者与网络管理员联系!");
}

// Fixture shared by every suite below: each test gets its own credentials, trust file and scripted
// message box.
class TransportTest : public testing::Test {
protected:
    void SetUp() override {
        // An empty CA certificate would make every test that depends on trust fail for a reason
        // unrelated to the transport.
        ASSERT_FALSE(m_credentials.caCertificatePem.empty());
        // The trust file lives as long as the fixture. Tests take its Path, or its AbsentSibling
        // for a path that names nothing.
        m_trustFile = std::make_unique<testsupport::CTempFile>(m_credentials.caCertificatePem);
    }

    // The server presents the fixture's certificate, which the CA in m_trustFile signed. A test
    // passing three scripts relies on successive connections getting successive scripts.
    std::unique_ptr<CTlsTestServer> StartServer(std::vector<ConnectionScript> scripts) const {
        return std::make_unique<CTlsTestServer>(m_credentials.serverCertificatePem,
                                                m_credentials.serverKeyPem, std::move(scripts));
    }

    // Uses EXPECT rather than ASSERT because ASSERT_* needs a void-returning function. A failed
    // setter is therefore reported, but a client is still returned.
    std::unique_ptr<CQELOpenSSLVORNClient> MakeClient(std::uint16_t port,
                                                      gateway::TransportOptions options) {
        auto client = std::make_unique<CQELOpenSSLVORNClient>(gateway::GatewayServer{kHost, port},
                                                              m_messageBox, std::move(options));
        // Strong enough that no weak-password advisory replaces the message.
        EXPECT_TRUE(client->SetUserName("alice"));
        EXPECT_TRUE(client->SetPassword("s3cret-pw"));
        // RANGE_FREE is what the request suite shows as range=2.
        EXPECT_TRUE(client->SetRange(gateway::RANGE_FREE));
        return client;
    }

    // The usual path: trust the fixture's CA, with a generous 15 s default so only tests that pass
    // a short time-out can time out.
    std::unique_ptr<CQELOpenSSLVORNClient>
    MakeClient(std::uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        return MakeClient(port, Trusting(m_trustFile->Path(), timeout));
    }

    const gatewayd::Credentials m_credentials = gatewayd::IssueCredentials({kHost, "localhost"});
    std::unique_ptr<testsupport::CTempFile> m_trustFile;
    // One fake is passed to every client a test builds.
    platform::CScriptedMessageBox m_messageBox;
};

// --- The request as the server receives it ---------------------------------------------

struct RequestCase {
    // Used as the test name suffix and by PrintTo.
    const char* name;
    int range; // 0: none chosen
    // Performs one operation and reports whether it succeeded.
    std::function<bool(CQELOpenSSLVORNClient&)> run;
    const char* expectedQueryTail; // from "&range=" on
};

// Makes gtest print the row's name instead of a byte dump of the struct.
void PrintTo(const RequestCase& row, std::ostream* out) {
    *out << row.name;
}

class TransportRequest : public TransportTest, public testing::WithParamInterface<RequestCase> {};

// Each operation must send exactly one fixed byte sequence over the TLS connection. The user and
// password hold a space, &, = and ?, so the encoding shows. The space becomes %20 in uid but + in
// password, & becomes %26, = becomes %3D and ? becomes %3F. Header lines end with a bare LF, the
// URL is absolute with the server's port, and the query always ends in &timeout=1.
TEST_P(TransportRequest, ServerReceivesTheExactRequestBytes) {
    const RequestCase& row = GetParam();
    const auto server = StartServer({ConnectionScript::Answer(kConnectAnswer)});
    // Ensures the port in the expected URL can only have come from GatewayServer, not from a
    // default.
    ASSERT_NE(server->Port(), gateway::kDefaultTlsPort);
    CQELOpenSSLVORNClient client(gateway::GatewayServer{kHost, server->Port()}, m_messageBox,
                                 Trusting(m_trustFile->Path()));
    // SetRange is skipped when row.range is 0, so the DisconnectAll row shows what is sent with no
    // range chosen.
    ASSERT_TRUE(client.SetUserName("a b&c"));
    ASSERT_TRUE(client.SetPassword("p w&d=?x"));
    if (row.range != 0) {
        ASSERT_TRUE(client.SetRange(row.range));
    }

    EXPECT_TRUE(row.run(client)) << Shown(client.GetMessage());

    // Waits until the server thread has handled the connection, so Requests holds what it
    // received.
    ASSERT_TRUE(server->WaitForServed(1));
    const std::string port = std::to_string(server->Port());
    const std::string expected = "GET https://127.0.0.1:" + port +
                                 "/vornofqel?uid=a%20b%26c&password=p+w%26d%3D%3Fx" +
                                 row.expectedQueryTail +
                                 "&timeout=1\n"
                                 "Host:127.0.0.1\n"
                                 "User-Agent:Mozilla/4.04[en](Win95;I;Nav)\n"
                                 "Pragma:no-cache\n"
                                 "Cache-Control:no-cache\n"
                                 "\n";
    // A one-element vector also checks that the operation made only one request.
    EXPECT_EQ(server->Requests(), std::vector<std::string>{expected});
}

// RANGE_PAID shows as range=1 and RANGE_FREE as range=2. Both DisconnectAll rows expect range=4,
// whether RANGE_PAID or no range was set, so that operation sends its own range.
INSTANTIATE_TEST_SUITE_P(
    Operations, TransportRequest,
    testing::Values(RequestCase{"Connect", gateway::RANGE_PAID,
                                [](CQELOpenSSLVORNClient& c) {
                                    return c.Connect() == gateway::RESULT_OK;
                                },
                                "&range=1&operation=connect"},
                    RequestCase{"Disconnect", gateway::RANGE_FREE,
                                [](CQELOpenSSLVORNClient& c) { return c.Disconnect(); },
                                "&range=2&operation=disconnect"},
                    RequestCase{"DisconnectAll", gateway::RANGE_PAID,
                                [](CQELOpenSSLVORNClient& c) {
                                    return c.DisconnectAll() == gateway::RESULT_OK;
                                },
                                "&range=4&operation=disconnectall"},
                    RequestCase{"DisconnectAllWithoutRange", 0,
                                [](CQELOpenSSLVORNClient& c) {
                                    return c.DisconnectAll() == gateway::RESULT_OK;
                                },
                                "&range=4&operation=disconnectall"}),
    [](const testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

// --- Answers in pieces and long answers ---------------------------------------------------

class TransportChunkedAnswer : public TransportTest,
                               public testing::WithParamInterface<std::size_t> {};

// The server writes the answer in pieces of at most GetParam() bytes. The client must join them in
// order, skip extra headers and a 300-byte padding header, and parse every field of the block,
// including a GBK description and a negative balance.
TEST_P(TransportChunkedAnswer, IsPutTogetherInOrder) {
    // Kept as GBK bytes so the parsed description can be compared byte for byte.
    const std::string packageName = platform::GbkFromLiteral("包月套餐");
    const std::string answer =
        "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nX-Padding: " + std::string(300, 'p') +
        "\r\n\r\nVORNCLIENT_START SUCCESS=YES USERNAME=bob FIXRATE=YES FR_DESC_CN=" + packageName +
        " FR_TIME=37h SCOPE=international DEFICIT=YES CONNECTIONS=2 BALANCE=-3.75 "
        "IP=10.1.2.3 MESSAGE=see_you VORNCLIENT_END\r\n";
    const auto server = StartServer({ConnectionScript::Answer(answer, GetParam())});
    const auto client = MakeClient(server->Port());

    ASSERT_EQ(client->Connect(), gateway::RESULT_OK) << Shown(client->GetMessage());

    // The reference stays valid only while client does; it is read here before client goes out of
    // scope.
    const gateway::GatewayResult& result = client->GetResult();
    EXPECT_TRUE(result.m_bSuccess);
    EXPECT_EQ(result.m_szResUserName.View(), "bob");
    EXPECT_TRUE(result.m_bFixRate);
    EXPECT_EQ(result.m_szFixRateDesc.View(), packageName);
    EXPECT_EQ(result.m_szFixRateTime.View(), "37h");
    EXPECT_TRUE(result.m_bInternational);
    EXPECT_TRUE(result.m_bDeficit);
    EXPECT_EQ(result.m_szConnections.View(), "2");
    EXPECT_EQ(result.m_szBalance.View(), "-3.75");
    EXPECT_EQ(result.m_szResIP.View(), "10.1.2.3");
    EXPECT_EQ(result.m_szServerMessage.View(), "see_you");
    // A successful Connect leaves the client marked as connected.
    EXPECT_TRUE(client->IsConnected());
}

// Per the naming lambda, 0 sends the answer in one write. A limit of 1 forces byte-by-byte
// arrival, and 7 puts piece boundaries inside keys and markers.
INSTANTIATE_TEST_SUITE_P(MaxChunkBytes, TransportChunkedAnswer,
                         testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{7}),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return info.param == 0 ? std::string("OneWrite")
                                                    : "UpTo" + std::to_string(info.param);
                         });

// A complete successful block whose fields are checked after padding of varying length is placed
// in front of it.
constexpr std::string_view kLongAnswerBlock =
    "VORNCLIENT_START SUCCESS=YES USERNAME=carol FIXRATE=NO SCOPE=domestic DEFICIT=NO "
    "CONNECTIONS=3 BALANCE=7 IP=127.0.0.1 MESSAGE=long VORNCLIENT_END";

struct LongAnswerCase {
    const char* name;
    std::size_t paddingBefore; // bytes before the block
    std::size_t maxChunk;      // pieces make the client's reads end off the buffer's edge
};

void PrintTo(const LongAnswerCase& row, std::ostream* out) {
    *out << row.name;
}

class TransportLongAnswer : public TransportTest,
                            public testing::WithParamInterface<LongAnswerCase> {};

// The block sits at various offsets but always ends within the first 4096 bytes of the answer, and
// 20000 more bytes follow it. Connect must still succeed and yield carol's fields.
TEST_P(TransportLongAnswer, ParsesTheBlockWithinTheFirst4096Bytes) {
    const std::size_t padding = GetParam().paddingBefore;
    // Guards the cases themselves: a row whose block would end past byte 4096 is outside what this
    // test claims.
    ASSERT_LE(padding + kLongAnswerBlock.size(), 4096u);
    // Far more than the client reads: under ASan any write past its buffer is caught.
    const std::string answer =
        std::string(padding, 'a') + std::string(kLongAnswerBlock) + std::string(20000, 'z');
    const auto server = StartServer({ConnectionScript::Answer(answer, GetParam().maxChunk)});
    const auto client = MakeClient(server->Port());

    ASSERT_EQ(client->Connect(), gateway::RESULT_OK) << Shown(client->GetMessage());
    EXPECT_EQ(client->GetResult().m_szResUserName.View(), "carol");
    EXPECT_EQ(client->GetResult().m_szConnections.View(), "3");
    EXPECT_EQ(client->GetResult().m_szServerMessage.View(), "long");
}

// BlockEndsAtCapacityInPieces uses padding of 4096 minus the block's size. For a block of N bytes,
// the padding is 4096 - N and the last marker byte is byte 4096. With 7-byte pieces, reads end at
// many offsets around that edge.
INSTANTIATE_TEST_SUITE_P(
    Placements, TransportLongAnswer,
    testing::Values(LongAnswerCase{"BlockFirstOneWrite", 0, 0},
                    LongAnswerCase{"BlockFirstInPieces", 0, 1000},
                    // The end marker's last byte is the 4096th byte of the answer.
                    LongAnswerCase{"BlockEndsAtCapacityInPieces", 4096 - kLongAnswerBlock.size(),
                                   7}),
    [](const testing::TestParamInfo<LongAnswerCase>& info) { return info.param.name; });

// --- Certificate verification -------------------------------------------------------------

struct UntrustedCase {
    const char* name;
    // Names written into the server certificate, each as a DNS name or an address.
    std::vector<std::string> certificateNames; // what the server's certificate names
    // When false, the trust file holds the fixture's CA, which has the same name but did not sign
    // this certificate.
    bool signedByTrustedAuthority;
    const char* host; // what the client connects to
    // The verification error number the client's message must report.
    long errorCode;
    const char* why; // what follows the error code and depth
};

void PrintTo(const UntrustedCase& row, std::ostream* out) {
    *out << row.name;
}

class TransportUntrusted : public TransportTest,
                           public testing::WithParamInterface<UntrustedCase> {};

// A certificate the client must reject ends every operation before a request byte is written.
// Connect and Disconnect both fail with the same message and the client is not connected. The
// server still counts two completed handshakes but no application bytes, so the refusal comes from
// the client's check after the handshake.
TEST_P(TransportUntrusted, EveryOperationIsRefusedBeforeAnyRequestByte) {
    const UntrustedCase& row = GetParam();
    const gatewayd::Credentials issued = gatewayd::IssueCredentials(row.certificateNames);
    CTlsTestServer server(issued.serverCertificatePem, issued.serverKeyPem,
                          {ConnectionScript::Answer(kConnectAnswer)});
    const testsupport::CTempFile trustFile(
        row.signedByTrustedAuthority ? issued.caCertificatePem : m_credentials.caCertificatePem);
    CQELOpenSSLVORNClient client(gateway::GatewayServer{row.host, server.Port()}, m_messageBox,
                                 Trusting(trustFile.Path()));
    ASSERT_TRUE(client.SetUserName("alice"));
    ASSERT_TRUE(client.SetPassword("s3cret-pw"));
    ASSERT_TRUE(client.SetRange(gateway::RANGE_FREE));

    // The GBK prefix, then the verification error number, then depth 0 (the server's own
    // certificate), then the row's reason.
    const std::string expected = platform::GbkFromLiteral("无效的证书") +
                                 " errorcode=" + std::to_string(row.errorCode) +
                                 " depth=0: " + row.why;
    EXPECT_EQ(client.Connect(), gateway::RESULT_FAILED);
    EXPECT_EQ(client.GetMessage(), expected) << Shown(client.GetMessage());
    // Disconnect verifies again on its own connection rather than reusing Connect's outcome, which
    // is why the server sees two handshakes.
    EXPECT_FALSE(client.Disconnect());
    EXPECT_EQ(client.GetMessage(), expected) << Shown(client.GetMessage());
    EXPECT_FALSE(client.IsConnected());

    ASSERT_TRUE(server.WaitForServed(2));
    EXPECT_EQ(server.CompletedHandshakes(), 2);
    EXPECT_FALSE(server.ReceivedApplicationBytes());
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, TransportUntrusted,
    // Both authorities have the same name: the chain ends at the trusted one, which did not
    // sign the certificate.
    testing::Values(
        UntrustedCase{
            "ForeignAuthority", {kHost}, false, kHost, 7, "certificate signature failure"},
        UntrustedCase{"OtherHostName",
                      {"evil.example"},
                      true,
                      "localhost",
                      62,
                      "the server's certificate does not name localhost"},
        UntrustedCase{"OtherAddress",
                      {"evil.example", "127.0.0.2"},
                      true,
                      kHost,
                      64,
                      "the server's certificate does not name 127.0.0.1"}),
    [](const testing::TestParamInfo<UntrustedCase>& info) { return info.param.name; });

// When the client dials localhost it sends that name in the TLS handshake, and when it dials an
// address it sends none, which the server records as an empty string. Disconnect is used without
// SetRange, and it still succeeds.
TEST_F(TransportTest, SendsTheHostNameButNoAddressAsTheServerName) {
    const auto server = StartServer({ConnectionScript::Answer(kConnectAnswer)});
    for (const char* host : {"localhost", kHost}) {
        CQELOpenSSLVORNClient client(gateway::GatewayServer{host, server->Port()}, m_messageBox,
                                     Trusting(m_trustFile->Path()));
        ASSERT_TRUE(client.SetUserName("alice"));
        ASSERT_TRUE(client.SetPassword("s3cret-pw"));
        EXPECT_TRUE(client.Disconnect()) << host << ": " << Shown(client.GetMessage());
    }
    ASSERT_TRUE(server->WaitForServed(2));
    // The order follows the loop: localhost first, then the address.
    EXPECT_EQ(server->RequestedNames(), (std::vector<std::string>{"localhost", ""}));
}

struct TrustFileCase {
    const char* name;
    // A null content leaves the trust path pointing at nothing.
    const char* content; // null for a path that names nothing
};

void PrintTo(const TrustFileCase& row, std::ostream* out) {
    *out << row.name;
}

class TransportUnloadableTrust : public TransportTest,
                                 public testing::WithParamInterface<TrustFileCase> {};

// An unloadable trust file fails the operation before any connection attempt. The message gives
// the absolute path where the certificates are expected. Everything after " (" is left unchecked,
// which is why only the head is compared.
TEST_P(TransportUnloadableTrust, SaysWhereTheTrustedCertificatesAreExpectedAndDoesNotConnect) {
    const auto server = StartServer({ConnectionScript::Answer(kConnectAnswer)});
    std::unique_ptr<testsupport::CTempFile> trustFile;
    // The default covers the Missing row; for other rows a temporary file with the row's content
    // replaces it.
    std::filesystem::path trustPath = m_trustFile->AbsentSibling();
    if (GetParam().content != nullptr) {
        trustFile = std::make_unique<testsupport::CTempFile>(GetParam().content);
        trustPath = trustFile->Path();
    }
    // trustFile is declared before client and so outlives it.
    const auto client = MakeClient(server->Port(), Trusting(trustPath));

    const std::string expected =
        platform::GbkFromLiteral("无效的证书") +
        ": the trusted certificates could not be loaded; they are expected in " +
        std::filesystem::absolute(trustPath).string() + " (";
    EXPECT_EQ(client->Connect(), gateway::RESULT_FAILED);
    EXPECT_EQ(Head(client->GetMessage(), expected), expected) << Shown(client->GetMessage());
    EXPECT_FALSE(client->Disconnect());
    EXPECT_EQ(Head(client->GetMessage(), expected), expected) << Shown(client->GetMessage());
    // No accepted connection shows the trust file is loaded before the client connects.
    EXPECT_EQ(server->AcceptedConnections(), 0);
}

INSTANTIATE_TEST_SUITE_P(TrustFiles, TransportUnloadableTrust,
                         testing::Values(TrustFileCase{"Missing", nullptr},
                                         TrustFileCase{"NotACertificate", "not a certificate\n"}),
                         [](const testing::TestParamInfo<TrustFileCase>& info) {
                             return info.param.name;
                         });

// --- Connections and failing servers ------------------------------------------------------

TEST_F(TransportTest, UnreachableServerGivesTheNetworkProblemText) {
    // Nothing listens on this port, so the connection is refused and the message must equal the
    // network problem text exactly.
    const auto client = MakeClient(testsupport::UnusedLoopbackPort());

    EXPECT_EQ(client->Connect(), gateway::RESULT_FAILED);
    EXPECT_EQ(client->GetMessage(), NetworkProblemText()) << Shown(client->GetMessage());
    EXPECT_FALSE(client->IsConnected());
}

// A name server on loopback that reads every query and never answers.
class CSilentNameServer {
public:
    // A UDP socket bound to loopback with port 0, so the kernel picks a free port that getsockname
    // then reports. Errors are EXPECTs because a constructor cannot use ASSERT.
    CSilentNameServer() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname needs the buffer size on input and rewrites it on output.
        socklen_t length = sizeof address;
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_port = ntohs(address.sin_port);
    }
    ~CSilentNameServer() { close(m_fd); }
    CSilentNameServer(const CSilentNameServer&) = delete;
    CSilentNameServer& operator=(const CSilentNameServer&) = delete;

    // The form that TransportOptions::nameServers takes in these tests.
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Whether a query has arrived (and is left unanswered).
    bool WasAsked() const {
        std::array<char, 512> query{};
        // MSG_DONTWAIT makes this return at once. A query that has arrived is consumed, so a
        // second call can report false.
        return recv(m_fd, query.data(), query.size(), MSG_DONTWAIT) > 0;
    }

    // Waits, bounded, until a query has arrived.
    bool WaitUntilAsked() const {
        pollfd watched{m_fd, POLLIN, 0};
        // Polls for up to 20 s without reading, so the query is left in the socket.
        return poll(&watched, 1, 20'000) == 1;
    }

private:
    // Owned, and closed in the destructor; copying is deleted so it is closed only once.
    int m_fd;
    std::uint16_t m_port = 0;
};

// A name server that never answers, with a 300 ms time-out: Connect must give up with the network
// problem text instead of hanging. WasAsked proves the lookup really went to the configured name
// server.
TEST_F(TransportTest, HostNameLookupIsBoundedByTheTimeOut) {
    const CSilentNameServer nameServer;
    auto options = Trusting(m_trustFile->Path(), kShortTimeout);
    options.nameServers = {nameServer.Address()};
    CQELOpenSSLVORNClient client(gateway::GatewayServer{"gateway.unanswered.test", 5428},
                                 m_messageBox, options);
    ASSERT_TRUE(client.SetUserName("alice"));
    ASSERT_TRUE(client.SetPassword("s3cret-pw"));
    ASSERT_TRUE(client.SetRange(gateway::RANGE_FREE));

    EXPECT_EQ(client.Connect(), gateway::RESULT_FAILED);
    EXPECT_EQ(client.GetMessage(), NetworkProblemText()) << Shown(client.GetMessage());
    EXPECT_TRUE(nameServer.WasAsked());
}

// No nameServers are set, so localhost is resolved the default way and Connect succeeds.
TEST_F(TransportTest, HostNamesAreLookedUp) {
    const auto server = StartServer({ConnectionScript::Answer(kConnectAnswer)});
    CQELOpenSSLVORNClient client(gateway::GatewayServer{"localhost", server->Port()}, m_messageBox,
                                 Trusting(m_trustFile->Path()));
    ASSERT_TRUE(client.SetUserName("alice"));
    ASSERT_TRUE(client.SetPassword("s3cret-pw"));
    ASSERT_TRUE(client.SetRange(gateway::RANGE_FREE));
    EXPECT_EQ(client.Connect(), gateway::RESULT_OK) << Shown(client.GetMessage());
}

// Connect, Disconnect and DisconnectAll each accept, handshake and send on a fresh connection, for
// three of each in order. The trailing & in each search keeps "disconnect" from matching
// "disconnectall".
TEST_F(TransportTest, EveryOperationOpensItsOwnConnection) {
    const auto server = StartServer({ConnectionScript::Answer(kConnectAnswer)});
    const auto client = MakeClient(server->Port());

    EXPECT_EQ(client->Connect(), gateway::RESULT_OK) << Shown(client->GetMessage());
    EXPECT_TRUE(client->Disconnect()) << Shown(client->GetMessage());
    EXPECT_EQ(client->DisconnectAll(), gateway::RESULT_OK) << Shown(client->GetMessage());

    ASSERT_TRUE(server->WaitForServed(3));
    EXPECT_EQ(server->AcceptedConnections(), 3);
    EXPECT_EQ(server->CompletedHandshakes(), 3);
    const std::vector<std::string> requests = server->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[0].find("&operation=connect&"), std::string::npos) << requests[0];
    EXPECT_NE(requests[1].find("&operation=disconnect&"), std::string::npos) << requests[1];
    EXPECT_NE(requests[2].find("&operation=disconnectall&"), std::string::npos) << requests[2];
}

// The three scripts fail in two different ways and then succeed. The first ends in a read error
// and the second in a 500 answer with no block, which gives the GBK invalid-answer text. The third
// connection works normally, so a failure leaves nothing behind that spoils the next operation.
TEST_F(TransportTest, AfterAFailedOperationTheNextConnectsAfresh) {
    const auto server = StartServer({ConnectionScript::Of(Kind::CloseAfterHandshake),
                                     ConnectionScript::Answer("HTTP/1.0 500 Oops\r\n\r\nno block"),
                                     ConnectionScript::Answer(kConnectAnswer)});
    const auto client = MakeClient(server->Port());

    EXPECT_EQ(client->Connect(), gateway::RESULT_FAILED);
    EXPECT_EQ(Head(client->GetMessage(), "Error:read:"), "Error:read:")
        << Shown(client->GetMessage());
    EXPECT_EQ(client->Connect(), gateway::RESULT_FAILED);
    EXPECT_EQ(client->GetMessage(), platform::GbkFromLiteral("返回值不正确"))
        << Shown(client->GetMessage());
    EXPECT_EQ(client->Connect(), gateway::RESULT_OK) << Shown(client->GetMessage());
    EXPECT_EQ(client->GetResult().m_szResUserName.View(), "alice");

    ASSERT_TRUE(server->WaitForServed(3));
    EXPECT_EQ(server->AcceptedConnections(), 3);
    EXPECT_EQ(server->CompletedHandshakes(), 3);
}

struct OpenAfterAnswerCase {
    const char* name;
    // What the server sends before keeping the connection open.
    std::string answer;
    int code;
    // Converted to GBK with GbkFromLiteral before it is compared.
    const char* message; // UTF-8
};

void PrintTo(const OpenAfterAnswerCase& row, std::ostream* out) {
    *out << row.name;
}

class TransportOpenAfterAnswer : public TransportTest,
                                 public testing::WithParamInterface<OpenAfterAnswerCase> {};

// The server answers and then keeps the connection open, so the client must stop reading at the
// end marker rather than wait for the close. With no end marker, the 300 ms time-out ends the read
// with "Error:read:timed out\n".
TEST_P(TransportOpenAfterAnswer, ParsesWhatArrived) {
    const OpenAfterAnswerCase& row = GetParam();
    const auto server = StartServer({ConnectionScript::Of(Kind::AnswerAndStayOpen, row.answer)});
    const auto client = MakeClient(server->Port(), kShortTimeout);

    EXPECT_EQ(client->Connect(), row.code) << Shown(client->GetMessage());
    EXPECT_EQ(client->GetMessage(), platform::GbkFromLiteral(row.message))
        << Shown(client->GetMessage());
    // Only an OK result may leave the client connected.
    EXPECT_EQ(client->IsConnected(), row.code == gateway::RESULT_OK);
    ASSERT_TRUE(server->WaitForServed(1));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TransportOpenAfterAnswer,
    testing::Values(
        // The whole answer: the connection is open at the gateway, whatever comes after.
        OpenAfterAnswerCase{"Complete", kConnectAnswer, gateway::RESULT_OK, ""},
        // Half an answer when the time runs out.
        OpenAfterAnswerCase{"WithoutEndMarker", "HTTP/1.0 200 OK\r\n\r\nVORNCLIENT_START ",
                            gateway::RESULT_FAILED, "Error:read:timed out\n"}),
    [](const testing::TestParamInfo<OpenAfterAnswerCase>& info) { return info.param.name; });

struct SilentCase {
    const char* name;
    Kind kind;
    // Whether the server gets as far as a completed TLS handshake.
    bool expectHandshake;
    // The whole message, or its beginning when prefixOnly.
    std::function<std::string()> expected;
    bool prefixOnly;
};

void PrintTo(const SilentCase& row, std::ostream* out) {
    *out << row.name;
}

class TransportSilentServer : public TransportTest,
                              public testing::WithParamInterface<SilentCase> {};

// A server that accepts the connection but never answers ends Connect with a failure and an error
// message. It is one accepted connection, and there is a completed handshake only when the script
// goes that far.
TEST_P(TransportSilentServer, OperationEndsWithAnError) {
    const SilentCase& row = GetParam();
    const auto server = StartServer({ConnectionScript::Of(row.kind)});
    const auto client = MakeClient(server->Port(), kShortTimeout);

    EXPECT_EQ(client->Connect(), gateway::RESULT_FAILED);
    const std::string message(client->GetMessage());
    const std::string expected = row.expected();
    if (row.prefixOnly) {
        EXPECT_EQ(Head(message, expected), expected) << Shown(message);
    } else {
        EXPECT_EQ(message, expected) << Shown(message);
    }
    EXPECT_FALSE(client->IsConnected());

    ASSERT_TRUE(server->WaitForServed(1));
    EXPECT_EQ(server->AcceptedConnections(), 1);
    EXPECT_EQ(server->CompletedHandshakes(), row.expectHandshake ? 1 : 0);
}

// Silence before the handshake gives the full network problem text. Silence or a close after it
// gives a message that only has to start with "Error:read:", since the rest varies.
INSTANTIATE_TEST_SUITE_P(
    Behaviours, TransportSilentServer,
    testing::Values(SilentCase{"NoHandshake", Kind::SilentBeforeHandshake, false,
                               NetworkProblemText, false},
                    SilentCase{"SilentAfterHandshake", Kind::SilentAfterHandshake, true,
                               [] { return std::string("Error:read:"); }, true},
                    SilentCase{"ClosesAfterHandshake", Kind::CloseAfterHandshake, true,
                               [] { return std::string("Error:read:"); }, true}),
    [](const testing::TestParamInfo<SilentCase>& info) { return info.param.name; });

// --- The interface that the exchange goes out through -----------------------------------

TEST_F(TransportTest, GoesOutThroughTheInterfaceGiven) {
    const auto server = StartServer({ConnectionScript::Answer(kConnectAnswer)});
    auto options = Trusting(m_trustFile->Path());
    options.outgoing = platform::OutgoingInterface{"lo", htonl(INADDR_LOOPBACK)};
    const auto client = MakeClient(server->Port(), options);
    EXPECT_EQ(client->Connect(), gateway::RESULT_OK) << Shown(client->GetMessage());
}

// An interface that went away with its address: nothing is sent, and the message says why.
TEST_F(TransportTest, SaysWhyTheInterfaceCannotBeUsed) {
    const auto server = StartServer({ConnectionScript::Answer(kConnectAnswer)});
    auto options = Trusting(m_trustFile->Path());
    options.outgoing = platform::OutgoingInterface{"gone0", htonl(0xC000024DU)};
    const auto client = MakeClient(server->Port(), options);
    // Connect fails before anything reaches the server.
    EXPECT_EQ(client->Connect(), gateway::RESULT_FAILED);
    const std::string message = platform::GbkToUtf8ForDisplay(client->GetMessage());
    // rfind with position 0 tests that the message starts with the network problem text, compared
    // after conversion to UTF-8.
    EXPECT_EQ(message.rfind("您的网络连接可能有问题", 0), 0U) << message;
    // The message must name the interface that could not be used.
    EXPECT_NE(message.find("gone0"), std::string::npos) << message;
    EXPECT_TRUE(server->Requests().empty());
}

// --- One deadline, and the stop ---------------------------------------------------------

TEST_F(TransportTest, OneDeadlineBoundsTheWholeExchange) {
    // A byte every 50 ms: each read waits far less than the time-out, the whole answer far
    // more.
    auto dripping = ConnectionScript::Answer(
        "HTTP/1.0 200 OK\r\nX-Padding: " + std::string(400, 'p') + "\r\n\r\n" + kConnectAnswer, 1);
    // Each 1-byte piece waits 50 ms, so the answer of more than 400 bytes takes over 20 s to
    // arrive, while no single read waits near the deadline.
    dripping.pause = std::chrono::milliseconds(50);
    const auto server = StartServer({dripping});
    // 500 ms for the whole exchange, not for each read.
    const auto client = MakeClient(server->Port(), std::chrono::milliseconds(500));

    EXPECT_EQ(client->Connect(), gateway::RESULT_FAILED);
    // The overall deadline ends the exchange with the same text as a read time-out.
    EXPECT_EQ(client->GetMessage(), "Error:read:timed out\n") << Shown(client->GetMessage());
    EXPECT_FALSE(client->IsConnected());
}

struct StopCase {
    const char* name;
    bool silentNameServer; // else the server holds its answer
};

void PrintTo(const StopCase& row, std::ostream* out) {
    *out << row.name;
}

class TransportStop : public TransportTest, public testing::WithParamInterface<StopCase> {};

// A stop token fired while Connect waits, either on a held server answer or on a silent name
// server, ends the exchange well before its 20 s time-out. Connect fails with "the operation was
// stopped", and a later Connect on the same stopped token fails the same way.
TEST_P(TransportStop, EndsTheExchangeAtOnce) {
    auto held = ConnectionScript::Answer(kConnectAnswer);
    // The server keeps its answer back until Release is called.
    held.held = true;
    const auto server = StartServer({held});
    // Built in both cases but only configured as a name server when byName is true.
    const CSilentNameServer nameServer;
    const bool byName = GetParam().silentNameServer;
    // Longer than the test's own bounds: only the stop can end the exchange in time.
    auto options = Trusting(m_trustFile->Path(), std::chrono::seconds(20));
    if (byName) {
        options.nameServers = {nameServer.Address()};
    }
    CQELOpenSSLVORNClient client(
        gateway::GatewayServer{byName ? "gateway.unanswered.test" : kHost, server->Port()},
        m_messageBox, options);
    ASSERT_TRUE(client.SetUserName("alice"));
    ASSERT_TRUE(client.SetPassword("s3cret-pw"));
    ASSERT_TRUE(client.SetRange(gateway::RANGE_FREE));
    std::stop_source stop;
    // Set before Connect so the exchange watches this token.
    client.SetStop(stop.get_token());

    int code = 0;
    // code is written by the thread and read only after join, which orders the two accesses.
    std::thread exchange([&] { code = client.Connect(); });
    // Stops only once the exchange is blocked at the stage under test: the query has arrived, or
    // the server holds the request.
    EXPECT_TRUE(byName ? nameServer.WaitUntilAsked() : server->WaitForHeldRequest());
    // Timed from just before the stop, so took measures only how quickly the exchange reacts.
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.request_stop();
    exchange.join();
    const auto took = std::chrono::steady_clock::now() - stoppedAt;
    // Lets the server's held connection finish after the client has given up on it.
    server->Release();

    EXPECT_EQ(code, gateway::RESULT_FAILED);
    EXPECT_EQ(client.GetMessage(), "the operation was stopped") << Shown(client.GetMessage());
    EXPECT_FALSE(client.IsConnected());
    // A safety net far above "at once", and far below the exchange's own bound.
    EXPECT_LT(took, std::chrono::seconds(10));
    // A stop asked for before an operation ends it before it connects.
    EXPECT_EQ(client.Connect(), gateway::RESULT_FAILED);
    // The token stays stopped, so this Connect fails with the same message before it connects.
    EXPECT_EQ(client.GetMessage(), "the operation was stopped") << Shown(client.GetMessage());
}

INSTANTIATE_TEST_SUITE_P(Waits, TransportStop,
                         testing::Values(StopCase{"WhileTheServerHoldsItsAnswer", false},
                                         StopCase{"WhileTheNameServerIsSilent", true}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return info.param.name;
                         });

} // namespace
