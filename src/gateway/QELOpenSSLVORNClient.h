#pragma once

#include "gateway/QELVORNClient.h"
#include "platform/netio/OutgoingInterface.h"
#include "platform/system/StopWaker.h"

#include <openssl/ssl.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gateway {

// No exchange lasts longer than this, whatever time-out is asked for.
inline constexpr std::chrono::milliseconds kLongestExchange = std::chrono::seconds(20);

struct TransportOptions {
    // The trusted certificates that the server's chain must verify against.
    std::filesystem::path trustFile = "ca.cer";
    // One deadline for the whole of an operation: the host-name lookup, the connect with its
    // handshake, the write and the read together; at most kLongestExchange.
    std::chrono::milliseconds timeout = std::chrono::seconds(15);
    // "address:port" of the name servers to ask; empty for the system's.
    std::vector<std::string> nameServers;
    // The interface that the lookup and the connection go out through; none for the
    // system's choice.
    std::optional<platform::OutgoingInterface> outgoing;
};

// The gateway client over TLS. One TLS connect channel is made with the object and
// connected afresh for every operation: look the host up, connect and handshake, check that
// the certificate chain verifies and names the host, send the request in one write, read
// the answer until its end marker or the server's close, parse it, and reset the channel.
class CQELOpenSSLVORNClient final : public CQELVORNClient {
public:
    // Never fails outwardly: when the TLS context or the trust file cannot be set up, the
    // message says why and every later operation fails without connecting.
    CQELOpenSSLVORNClient(GatewayServer server, platform::CMessageBox& messageBox,
                          TransportOptions options = {});
    ~CQELOpenSSLVORNClient() override;

    // Runs one exchange for op (OP_CONNECT, OP_DISCONNECT or OP_DISCONNECTALL). Answers
    // true only when the answer arrived and reports success; otherwise the message says
    // why. Ends by the options' time-out, and at once on a stop (see SetStop).
    bool DoOperation(int op) override;

    // The complete request for op, built from the stored account parameters.
    [[nodiscard]] std::string BuildRequest(int op) const;

    // Encodes a password for the query: a space becomes "+", the URL delimiters and the
    // control bytes "%XX"; every other byte stays as it is.
    static std::string UrlEncode(std::string_view text);

    // Encodes a user name for the query: only the bytes that would end the request line or
    // the field (line breaks, '&', '=', '#' and space) become "%XX".
    static std::string EncodeUserName(std::string_view text);

private:
    using Deadline = std::chrono::steady_clock::time_point;
    enum class WaitResult { Ready, TimedOut, Failed, Closed, Stopped };

    // What bounds one operation: its deadline and the stop that ends it.
    struct Exchange {
        Deadline deadline;
        const platform::CStopWaker& stop;
    };

    void LoadTrustFile();
    bool ConnectChannel(const Exchange& exchange);
    // Connects the channel to one address of the server and completes the handshake; why,
    // when the connection could not even start.
    WaitResult ConnectTo(const std::string& address, const Exchange& exchange, std::string& why);
    // The name or address that the server's certificate must name, and the SNI.
    bool ExpectServerName();
    bool CheckVerification();
    bool WriteRequest(const std::string& request, const Exchange& exchange);
    bool ReadAnswer(std::string& answer, const Exchange& exchange);
    // Waits until the channel's socket is ready for what its last call asked for.
    WaitResult WaitForChannel(const Exchange& exchange);
    // Sets the message of a step that failed: "stopped", or prefix, why and suffix.
    void FailStep(std::string_view prefix, WaitResult waited, std::string_view suffix = {});
    // Why a step failed: "timed out", the TLS library's error, or the system's.
    static std::string FailureText(WaitResult waited);

    TransportOptions m_options;
    std::string m_setupError; // why no operation can run, for every operation
    int m_failedDepth = -1;   // the depth of the certificate that failed verification
    BIO* m_pBio = nullptr;    // the TLS end; a socket is pushed below it for each connect
    SSL_CTX* m_pCtx = nullptr;
    SSL* m_pSsl = nullptr; // owned by m_pBio
};

} // namespace gateway
