/*
 * Tests the TLS listener that fronts the gateway service. The fixture issues credentials for
 * localhost and books one account, u with password p. It starts a CTlsListener on a free port,
 * which hands each request head and peer address to CGatewayService::Respond. Test clients trust
 * the issued CA and send a request whole, in pieces, partly or not at all. The tests then check
 * the answer, whether close_notify came and whether the socket closed. The CONNECTIONS count in
 * the expected answer shows how many connects the book has taken.
 */
#include "tools/gatewayd/TlsListener.h"

#include "TlsTestClient.h"
#include "platform/text/GbkCodec.h"
#include "tools/gatewayd/AccountBook.h"
#include "tools/gatewayd/GatewayService.h"
#include "tools/gatewayd/HttpMessage.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using gatewayd_test::CTlsTestClient;
using gatewayd_test::ExchangeOverTls;
using gatewayd_test::TlsReply;

// The request uses an absolute URI and bare newlines, while the piecewise test uses an origin-form
// request with CRLF. Both must yield the same answer.
const std::string kConnect = "GET https://localhost:5428/vornofqel?uid=u&password=p&range=2"
                             "&operation=connect&timeout=1\nHost:localhost\n\n";

// A file descriptor closed with the test.
struct CSocket {
    // A negative fd marks a failed connect, and the destructor skips closing it. Copying is
    // deleted so the descriptor is closed once.
    explicit CSocket(int fd) : m_fd(fd) {}
    ~CSocket() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;
    int m_fd;
};

class TlsListener : public testing::Test {
protected:
    // Starts the gateway on a free loopback port with options changed by adjust.
    void StartListener(const std::function<void(gatewayd::TlsListenerOptions&)>& adjust = {}) {
        gatewayd::TlsListenerOptions options;
        // Port 0 lets the system choose a port, and Port() reports it once Start has run.
        options.port = 0;
        if (adjust) {
            adjust(options);
        }
        // The handler captures this, so the service must outlive the listener. m_listener is
        // declared last, so it is destroyed first.
        m_listener = std::make_unique<gatewayd::CTlsListener>(
            [this](std::string_view head, std::string_view peer) {
                return m_service.Respond(head, peer);
            },
            options);
        std::string error;
        ASSERT_TRUE(m_listener->Start(m_credentials, error)) << error;
        ASSERT_NE(m_listener->Port(), 0);
    }

    std::uint16_t Port() const { return m_listener->Port(); }
    const std::string& CaPem() const { return m_credentials.caCertificatePem; }

    // connections is the CONNECTIONS value the book should report. The body goes through
    // GbkFromLiteral because the message holds non-ASCII text.
    static std::string ConnectAnswer(int connections) {
        return gatewayd::BuildHttpResponse(
            "200 OK", platform::GbkFromLiteral(
                          "VORNCLIENT_STARTSUCCESS=YES USERNAME=u FIXRATE=NO SCOPE=domestic "
                          "DEFICIT=NO CONNECTIONS=" +
                          std::to_string(connections) +
                          " BALANCE=1.00 IP=127.0.0.1 MESSAGE=欢迎使用校园网。 VORNCLIENT_END"));
    }

    gatewayd::Credentials m_credentials = gatewayd::IssueCredentials({"localhost"});
    // A single account, u with password p, whose third field equals the BALANCE=1.00 in
    // ConnectAnswer.
    gatewayd::CAccountBook m_book{
        {{"u", "p", "1.00", std::nullopt, std::nullopt, false, 10, false}}};
    gatewayd::CGatewayService m_service{m_book};
    std::unique_ptr<gatewayd::CTlsListener> m_listener;
};

TEST_F(TlsListener, AnswersOneRequestThenEndsTheSessionAndTheConnection) {
    StartListener();
    EXPECT_EQ(m_listener->Endpoint(), "127.0.0.1:" + std::to_string(Port()));
    const TlsReply reply = ExchangeOverTls(Port(), CaPem(), kConnect);
    ASSERT_TRUE(reply.Connected()) << reply.error;
    EXPECT_EQ(reply.answer, ConnectAnswer(1));
    EXPECT_TRUE(reply.closeNotifyReceived);
    EXPECT_TRUE(reply.socketClosed);
}

TEST_F(TlsListener, TakesARequestThatArrivesInPieces) {
    StartListener();
    CTlsTestClient client;
    ASSERT_EQ(client.Connect(Port(), CaPem()), "");
    const std::string request =
        "GET /vornofqel?uid=u&password=p&range=2&operation=connect HTTP/1.1\r\nHost: x\r\n\r\n";
    // Seven-byte slices arrive as separate writes, so the listener must keep collecting until the
    // head is complete.
    for (std::size_t at = 0; at < request.size(); at += 7) {
        ASSERT_TRUE(client.Send(std::string_view(request).substr(at, 7)));
    }
    TlsReply reply;
    client.ReadToEnd(reply);
    EXPECT_EQ(reply.answer, ConnectAnswer(1));
    EXPECT_TRUE(reply.closeNotifyReceived);
}

TEST_F(TlsListener, ASlowClientDoesNotHoldUpTheOthers) {
    StartListener();
    // This socket never handshakes, and the listener must not wait on it before serving others.
    const CSocket silent(gatewayd_test::ConnectTcp(Port())); // not even a handshake
    ASSERT_GE(silent.m_fd, 0);
    CTlsTestClient halfway;
    ASSERT_EQ(halfway.Connect(Port(), CaPem()), "");
    // Forty bytes stop partway into the request line, so this request stays unfinished while the
    // quick one runs.
    ASSERT_TRUE(halfway.Send(std::string_view(kConnect).substr(0, 40)));

    const TlsReply quick = ExchangeOverTls(Port(), CaPem(), kConnect);
    ASSERT_TRUE(quick.Connected()) << quick.error;
    EXPECT_EQ(quick.answer, ConnectAnswer(1));

    ASSERT_TRUE(halfway.Send(std::string_view(kConnect).substr(40)));
    TlsReply late;
    halfway.ReadToEnd(late);
    // The quick client's connect came first and is still counted, so this one is the account's
    // second.
    EXPECT_EQ(late.answer, ConnectAnswer(2));
}

TEST_F(TlsListener, ClosesAStalledConnectionAfterTheTimeOut) {
    StartListener([](gatewayd::TlsListenerOptions& options) {
        // Short, yet long enough for a loopback handshake on a loaded machine.
        options.timeout = std::chrono::seconds(1);
    });
    const CSocket silent(gatewayd_test::ConnectTcp(Port()));
    ASSERT_GE(silent.m_fd, 0);
    // With the one-second timeout, the listener itself closes a connection that never handshakes.
    EXPECT_TRUE(gatewayd_test::PeerCloses(silent.m_fd));

    CTlsTestClient halfway;
    ASSERT_EQ(halfway.Connect(Port(), CaPem()), "");
    ASSERT_TRUE(halfway.Send("GET /vornofqel?uid=u"));
    TlsReply reply;
    halfway.ReadToEnd(reply);
    EXPECT_EQ(reply.answer, "");
    EXPECT_TRUE(reply.socketClosed);
    // The truncated request was never handled, so the account holds no open connection.
    EXPECT_EQ(m_book.OpenConnections(*m_book.Authenticate("u", "p")), 0);
}

TEST_F(TlsListener, DropsAnOverlongRequestUnanswered) {
    // 9000 bytes exceed the 8192-byte limit. The request is dropped with a bare socket close and
    // no close_notify, unlike a normal end.
    StartListener([](gatewayd::TlsListenerOptions& options) { options.maxRequestBytes = 8192; });
    const TlsReply reply =
        ExchangeOverTls(Port(), CaPem(), "GET /vornofqel?" + std::string(9000, 'a'));
    ASSERT_TRUE(reply.Connected()) << reply.error;
    EXPECT_EQ(reply.answer, "");
    EXPECT_FALSE(reply.closeNotifyReceived);
    EXPECT_TRUE(reply.socketClosed);
}

TEST_F(TlsListener, StopEndsTheConnectionsInProgressAndRefusesNewOnes) {
    StartListener();
    CTlsTestClient halfway;
    ASSERT_EQ(halfway.Connect(Port(), CaPem()), "");
    ASSERT_TRUE(halfway.Send("GET /vornofqel?uid=u"));
    // The port is kept so that a connect after Stop can be tried, and a negative fd there means it
    // was refused.
    const std::uint16_t port = Port();

    m_listener->Stop();
    TlsReply reply;
    halfway.ReadToEnd(reply);
    EXPECT_EQ(reply.answer, "");
    EXPECT_TRUE(reply.socketClosed);
    const CSocket refused(gatewayd_test::ConnectTcp(port));
    EXPECT_LT(refused.m_fd, 0);
}

TEST_F(TlsListener, RefusesAKeyThatDoesNotMatchTheCertificate) {
    gatewayd::TlsListenerOptions options;
    options.port = 0;
    // The handler's fixed answer is never reached, because Start fails first.
    gatewayd::CTlsListener listener([](std::string_view, std::string_view) { return "x"; },
                                    options);
    gatewayd::Credentials mixed = m_credentials;
    // A key from a second issue does not belong to the fixture's certificate, so Start must refuse
    // the pair.
    mixed.serverKeyPem = gatewayd::IssueCredentials({"localhost"}).serverKeyPem;
    std::string error;
    EXPECT_FALSE(listener.Start(mixed, error));
    EXPECT_EQ(error.rfind("the server key is unusable or does not match the certificate: ", 0), 0u)
        << error;
}

} // namespace
