/*
 * Tests platform::HttpGet against three loopback servers: a gatewayd site shared by the fixture's
 * tests, a listener that reads one request and never answers unless told to, and a UDP socket that
 * takes name queries and stays silent. The fixture creates the site once per suite and withdraws
 * its documents before each test, so every test publishes what it fetches. Tests that need a
 * server to act mid-request run HttpGet on a worker thread. Meanwhile the main thread reads the
 * request, then sends a partial answer, hangs up or requests a stop, and joins before checking the
 * shared variables.
 */
#include "platform/netio/HttpGet.h"

#include "platform/netio/UdpSocket.h"
#include "platform/system/StopWaker.h"
#include "tests/support/GatewaydSite.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/TlsTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::CGatewaydSite;
using testsupport::CSilentListener;

constexpr const char* kAnnouncementPath = "/announce/vornmsg.xml";
constexpr const char* kIpMacPath = "/ipmac/w5hqey";

// Bytes of every value, so that the scrambling and the body are checked byte for byte.
std::string AllBytes(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        // Because 7 and 256 share no factor, the first 256 positions take each byte value once.
        // For example, i = 1 gives 7 and i = 37 gives 259 % 256 = 3.
        bytes[i] = static_cast<char>(i * 7 % 256);
    }
    return bytes;
}

std::string Scrambled(std::string bytes) {
    for (char& byte : bytes) {
        // XOR with the same constant is its own inverse, so applying this twice gives the input
        // back. The IP/MAC test expects the site to serve its document in this form.
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ 0xD6);
    }
    return bytes;
}

// One gatewayd for the suite; each test publishes what it needs.
class HttpGet : public testing::Test {
protected:
    // The site lives in a static member, so all tests of this fixture talk to one server on one
    // port until the suite ends.
    static void SetUpTestSuite() { s_site = std::make_unique<CGatewaydSite>(); }
    static void TearDownTestSuite() { s_site.reset(); }
    // Withdrawing first keeps documents from earlier tests out. The 404 cases of
    // AnswersAnErrorStatusAsAResponse depend on this.
    void SetUp() override { s_site->Withdraw(); }

    static bool Get(const std::string& path, std::size_t maxBody, platform::HttpResponse& response,
                    std::string& error) {
        // Every fixture request goes to the site's port on IPv4 loopback through the six-argument
        // form of HttpGet, with no explicit time-out or stop token.
        return platform::HttpGet("127.0.0.1", s_site->Port(), path, maxBody, response, error);
    }

    // Declared static inline, so no definition outside the class is needed; TearDownTestSuite
    // resets it.
    static inline std::unique_ptr<CGatewaydSite> s_site;
};

TEST_F(HttpGet, ReceivesTheDocumentsAsTheServerSendsThem) {
    // 3000 bytes fit under both bounds used below (4096 and 32767), so neither response may be
    // truncated.
    const std::string document = AllBytes(3000);
    s_site->PublishAnnouncements(document);
    s_site->PublishIpMac(document);

    platform::HttpResponse announcement;
    std::string error;
    // The boolean says whether a response arrived; the HTTP status is checked separately, because
    // a 404 still returns true.
    ASSERT_TRUE(Get(kAnnouncementPath, 4096, announcement, error)) << error;
    EXPECT_EQ(announcement.status, 200);
    EXPECT_EQ(announcement.body, document);
    EXPECT_FALSE(announcement.truncated);

    platform::HttpResponse list;
    ASSERT_TRUE(Get(kIpMacPath, 32767, list, error)) << error;
    EXPECT_EQ(list.status, 200);
    // Both paths get the same bytes published, but the IP/MAC path comes back scrambled.
    EXPECT_EQ(list.body, Scrambled(document));
}

TEST_F(HttpGet, AnswersAnErrorStatusAsAResponse) {
    struct Case {
        const char* path;
        long status;
    };
    // The files are absent; an unknown path is absent whatever is published.
    for (const Case& c : {Case{kAnnouncementPath, 404}, Case{kIpMacPath, 404},
                          Case{"/announce/other.xml", 404}, Case{"/", 404}}) {
        platform::HttpResponse response;
        std::string error;
        // An error status is still a response: HttpGet returns true and reports 404 in
        // response.status rather than in error.
        ASSERT_TRUE(Get(c.path, 4096, response, error)) << c.path << ": " << error;
        EXPECT_EQ(response.status, c.status) << c.path;
    }
}

TEST_F(HttpGet, KeepsAtMostTheBoundAndSaysWhenItCut) {
    struct Case {
        std::size_t documentLength;
        std::size_t bound;
        bool truncated;
    };
    // Truncated means bytes were dropped, not that the bound was hit. 4096 bytes under bound 4096
    // arrive whole and untruncated, while 4097 lose one byte. One byte under bound 0 gives an
    // empty, truncated body, and an empty document under bound 0 is not truncated.
    for (const Case& c : {Case{4096, 4096, false}, Case{4097, 4096, true},
                          Case{200'000, 4096, true}, Case{1, 0, true}, Case{0, 0, false}}) {
        const std::string document = AllBytes(c.documentLength);
        // Each iteration replaces the published announcement, so every case reads its own
        // document.
        s_site->PublishAnnouncements(document);
        platform::HttpResponse response;
        std::string error;
        ASSERT_TRUE(Get(kAnnouncementPath, c.bound, response, error)) << error;
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, document.substr(0, c.bound)) << c.documentLength;
        EXPECT_EQ(response.truncated, c.truncated) << c.documentLength;
    }
}

TEST_F(HttpGet, NeverGoesThroughTheEnvironmentsProxy) {
    s_site->PublishAnnouncements("<message-list/>");
    // A proxy that refuses every connection: a request sent through it would fail.
    const std::string proxy =
        "http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort());
    // Lower- and upper-case spellings are both set, so no reading of either case can pick the
    // proxy up.
    const char* const variables[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    // The test's only thread changes the environment while nothing else reads it.
    for (const char* variable : variables) {
        // The last argument 1 overwrites any value already in the environment.
        ASSERT_EQ(setenv(variable, proxy.c_str(), 1), 0); // NOLINT(concurrency-mt-unsafe)
    }
    platform::HttpResponse response;
    std::string error;
    // The result is kept, not asserted, so the variables are unset below even when the request
    // fails.
    const bool received = Get(kAnnouncementPath, 4096, response, error);
    for (const char* variable : variables) {
        unsetenv(variable); // NOLINT(concurrency-mt-unsafe)
    }
    ASSERT_TRUE(received) << error;
    EXPECT_EQ(response.body, "<message-list/>");
}

TEST(HttpGetRequest, IsAPlainGetWithTheClientsUserAgent) {
    CSilentListener server;
    bool received = true;
    std::string error;
    // The request runs on a thread because ReadOneRequest blocks the main thread. received starts
    // true so that the expected false can only come from HttpGet.
    std::thread client([&] {
        platform::HttpResponse response;
        received = platform::HttpGet("127.0.0.1", server.Port(), kAnnouncementPath, 4096, response,
                                     error, std::chrono::seconds(20));
    });
    const std::string request = server.ReadOneRequest(std::chrono::seconds(20));
    // Hanging up after reading, without writing, is what makes the call fail with a non-empty
    // error.
    server.Hangup();
    client.join();
    // rfind with position 0 only matches at the start, so this checks that the request line comes
    // first.
    EXPECT_EQ(request.rfind("GET /announce/vornmsg.xml HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nUser-Agent: VORNClient\r\n"), std::string::npos) << request;
    // The Host header carries the port as well as the address.
    EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"),
              std::string::npos)
        << request;
    // The server closed without a word: no response.
    EXPECT_FALSE(received);
    EXPECT_FALSE(error.empty());
}

TEST(HttpGetStop, EndsAWaitingRequestAtOnce) {
    CSilentListener silent;
    std::stop_source stop;
    bool received = true;
    std::string error;
    std::thread client([&] {
        platform::HttpResponse response;
        // The 60-second time-out is far beyond the test's waits, so only the stop can end this
        // call promptly.
        received = platform::HttpGet("127.0.0.1", silent.Port(), "/", 4096, response, error,
                                     std::chrono::seconds(60), stop.get_token());
    });
    // The request has arrived and waits for an answer that never comes.
    EXPECT_NE(silent.ReadOneRequest(std::chrono::seconds(20)), "");
    // The stop is requested only after the request has been read, so it interrupts the wait for a
    // response rather than the connect.
    stop.request_stop();
    client.join();
    EXPECT_FALSE(received);
    EXPECT_NE(error.find("stopped"), std::string::npos) << error;
}

TEST(HttpGetFailure, GivesAOneLineReasonAndLeavesTheResponseAlone) {
    CSilentListener silent;
    struct Case {
        const char* name;
        std::string host;
        std::uint16_t port;
        std::string path;
        const char* reason;
    };
    // Refused and silent cases fail at the network; the host-syntax cases are refused before any
    // connection. A bracketed IPv6 host is accepted, and its connection error quotes the request
    // URL. Paths must start with '/' and contain no line break.
    const Case cases[] = {
        {"refused", "127.0.0.1", testsupport::UnusedLoopbackPort(), "/", "Failed to connect"},
        {"silent_server", "127.0.0.1", silent.Port(), "/", "timed out"},
        {"host_with_a_path", "127.0.0.1/x", 80, "/", "not a usable host"},
        {"host_with_credentials", "user@127.0.0.1", 80, "/", "not a usable host"},
        {"empty_host", "", 80, "/", "not a usable host"},
        {"empty_brackets", "[]", 80, "/", "not a usable host"},
        {"bracketed_ipv6", "[::1]", testsupport::UnusedLoopbackPort(), "/", "GET http://[::1]:"},
        {"relative_path", "127.0.0.1", 80, "x", "not a usable host and path"},
        {"path_with_a_line_break", "127.0.0.1", 80, "/a\r\nX: y", "not a usable host and path"},
    };
    for (const Case& c : cases) {
        platform::HttpResponse response;
        // The response is seeded with values HttpGet would never produce, so any write on failure
        // shows up.
        response.status = 7;
        response.body = "before";
        std::string error;
        EXPECT_FALSE(platform::HttpGet(c.host, c.port, c.path, 4096, response, error,
                                       std::chrono::milliseconds(300)))
            << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // Error text must stay on one line, so a reason taken from below cannot carry a newline.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        EXPECT_EQ(response.status, 7) << c.name;
        EXPECT_EQ(response.body, "before") << c.name;
    }
}

// --- Host names, and servers that hold the connection open -------------------------------

// A name server on loopback that takes the queries and never answers.
class CSilentNameServer {
public:
    // Binding port 0 lets the system choose a free port, which LocalPort then reports.
    CSilentNameServer() { EXPECT_TRUE(m_socket.Open() && m_socket.Bind("127.0.0.1", 0)); }

    std::vector<std::string> Address() const {
        // The result is a one-element list in address:port form, the shape HttpGet takes for its
        // name servers.
        return {"127.0.0.1:" + std::to_string(m_socket.LocalPort())};
    }

    // Waits, bounded, until a query has arrived.
    bool WaitUntilAsked() const {
        // A default-constructed stop_token can never be stopped, so only a datagram or the 20
        // seconds end the wait.
        const platform::CStopWaker never{std::stop_token()};
        return platform::WaitReadable(m_socket.Fd(), std::chrono::seconds(20), never) ==
               platform::WaitResult::Ready;
    }

private:
    platform::CUdpSocket m_socket;
};

TEST_F(HttpGet, LooksHostNamesUpItself) {
    s_site->PublishAnnouncements("<message-list/>");
    // localhost comes from /etc/hosts: the silent name server is never needed.
    const CSilentNameServer nameServer;
    platform::HttpResponse response;
    std::string error;
    ASSERT_TRUE(
        platform::HttpGet("localhost", s_site->Port(), kAnnouncementPath, 4096, response, error,
                          {std::chrono::seconds(20), {}, nameServer.Address(), std::nullopt}))
        << error;
    EXPECT_EQ(response.body, "<message-list/>");
}

TEST(HttpGetLookup, IsBoundedByTheTimeOut) {
    const CSilentNameServer nameServer;
    platform::HttpResponse response;
    std::string error;
    // The 300 ms time-out covers the lookup as well; with no answer, the error must name the host
    // that could not be found.
    EXPECT_FALSE(platform::HttpGet(
        "gateway.unanswered.test", 80, "/", 4096, response, error,
        {std::chrono::milliseconds(300), {}, nameServer.Address(), std::nullopt}));
    EXPECT_NE(error.find("cannot look up gateway.unanswered.test"), std::string::npos) << error;
    // Checking that the query really arrived shows the failure came from the silent server, not
    // from a lookup that never started.
    EXPECT_TRUE(nameServer.WaitUntilAsked());
}

TEST(HttpGetStop, EndsALookupThatWaitsForTheNameServer) {
    const CSilentNameServer nameServer;
    std::stop_source stop;
    bool received = true;
    std::string error;
    std::thread client([&] {
        platform::HttpResponse response;
        received = platform::HttpGet(
            "gateway.unanswered.test", 80, "/", 4096, response, error,
            {std::chrono::seconds(60), stop.get_token(), nameServer.Address(), std::nullopt});
    });
    // Waiting until the query arrives ensures the stop lands during the lookup, not before it.
    EXPECT_TRUE(nameServer.WaitUntilAsked());
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.request_stop();
    client.join();
    EXPECT_FALSE(received);
    EXPECT_NE(error.find("stopped"), std::string::npos) << error;
    // A safety net far above "at once" and far below the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::seconds(10));
}

// One row per held-open answer: the bytes sent, the client's time-out and the body the client must
// keep.
struct HeldOpenCase {
    const char* name;
    std::string answer; // sent at once; the connection then stays open
    std::chrono::milliseconds timeout;
    std::string body;
};

// Without this, gtest would print the row's bytes; the name alone identifies each case.
void PrintTo(const HeldOpenCase& row, std::ostream* out) {
    *out << row.name;
}

class HttpGetHeldOpen : public testing::TestWithParam<HeldOpenCase> {};

TEST_P(HttpGetHeldOpen, KeepsWhatArrived) {
    const HeldOpenCase& row = GetParam();
    CSilentListener server;
    bool received = false;
    platform::HttpResponse response;
    std::string error;
    std::thread client([&] {
        received = platform::HttpGet("127.0.0.1", server.Port(), kAnnouncementPath, 4096, response,
                                     error, row.timeout);
    });
    EXPECT_NE(server.ReadOneRequest(std::chrono::seconds(20)), "");
    // After sending, the server neither closes nor writes more, so the client must decide by
    // itself that it is done.
    EXPECT_TRUE(server.Send(row.answer));
    // The client goes first, while the server still holds the connection open.
    EXPECT_TRUE(server.WaitForClientClose(std::chrono::seconds(30)));
    client.join();
    ASSERT_TRUE(received) << error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, row.body);
    // Every row ends without the body's end being seen, so each must come back marked truncated,
    // even the complete document.
    EXPECT_TRUE(response.truncated);
}

// The generator names each instantiated test after its row's name field.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpGetHeldOpen,
    testing::Values(
        // Reading ends at the bound: the time-out is never waited for.
        HeldOpenCase{"BoundReachedOfALongerBody",
                     "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + AllBytes(4096),
                     std::chrono::minutes(2), AllBytes(4096)},
        // 4 GiB more than the bound: the same length where size_t has 32 bits.
        HeldOpenCase{"BoundReachedOfABody4GiBLonger",
                     "HTTP/1.1 200 OK\r\nContent-Length: 4294971392\r\n\r\n" + AllBytes(4096),
                     std::chrono::minutes(2), AllBytes(4096)},
        HeldOpenCase{"BoundReachedWithoutLength",
                     "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + AllBytes(4096),
                     std::chrono::minutes(2), AllBytes(4096)},
        // The end of the body is never seen: what arrived counts once the time is out.
        HeldOpenCase{"WholeDocumentWithoutLength",
                     "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<message-list/>",
                     std::chrono::milliseconds(500), "<message-list/>"}),
    [](const testing::TestParamInfo<HeldOpenCase>& info) { return info.param.name; });

} // namespace
