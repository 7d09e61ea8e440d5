/*
 * Carries out the gateway operations over TLS with OpenSSL. The constructor builds one context and
 * one TLS BIO, and DoOperation drives each exchange through ConnectChannel, CheckVerification,
 * WriteRequest and ReadAnswer, then hands the text to the base class's ParseResponse. Every step
 * shares one Exchange, whose deadline and stop bound each wait in WaitForChannel. The handshake
 * does not enforce verification: NoteFailedDepth records the failing depth in m_failedDepth
 * through the SSL's app data, and CheckVerification rejects the connection afterwards. The socket
 * below the TLS BIO lasts for one operation only, because CChannelReset pops and frees it when
 * DoOperation returns.
 */
#include "gateway/QELOpenSSLVORNClient.h"

#include "gateway/TrustFile.h"
#include "platform/netio/HostResolver.h"
#include "platform/netio/StreamConnect.h"
#include "platform/system/Process.h"
#include "platform/text/GbkCodec.h"
#include "resources/StringTable.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace gateway {
namespace {

// The answer block must lie within this many bytes; the rest of a longer answer is not read.
constexpr std::size_t kAnswerCapacity = 4096;

// Without a stop descriptor the stop is looked at this often.
constexpr std::chrono::milliseconds kStopSlice{20};

// Fixed texts: a time-out or a stop is reported without any library error after it.
constexpr std::string_view kTimedOut = "timed out";
constexpr std::string_view kStopped = "the operation was stopped";

// The bytes that UrlEncode turns into %XX: every control byte and a set of punctuation. Letters,
// digits and bytes from 0x80 up are not in the set and pass through unchanged.
bool IsEncodedByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || (byte >= 0x21 && byte <= 0x29) || byte == 0x2B ||
           byte == 0x2C || byte == 0x2F || byte == 0x3A || byte == 0x3B || byte == 0x3D ||
           byte == 0x3F || (byte >= 0x5B && byte <= 0x5E) || byte == 0x60 ||
           (byte >= 0x7B && byte <= 0x7E);
}

bool IsUserNameDelimiter(unsigned char byte) {
    return byte == '\n' || byte == '\r' || byte == '&' || byte == '=' || byte == '#' || byte == ' ';
}

// Upper-case hex of each nibble: 0x0A gives "%0A", 0x2F gives "%2F".
void AppendPercentEncoded(std::string& encoded, unsigned char byte) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    encoded += '%';
    encoded += kHexDigits[byte >> 4];
    encoded += kHexDigits[byte & 0x0F];
}

// Any other op yields an empty view, so the request then carries no operation field.
std::string_view OperationParameter(int op) {
    switch (op) {
    case OP_CONNECT:
        return "&operation=connect";
    case OP_DISCONNECT:
        return "&operation=disconnect";
    case OP_DISCONNECTALL:
        return "&operation=disconnectall";
    default:
        return {};
    }
}

// The text of the oldest error the TLS library has queued, or fallback when there is none.
std::string LibraryErrorText(std::string_view fallback) {
    // Only the oldest queued code is turned into text; the clear drops the rest so that a later
    // step cannot report this step's leftovers.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return std::string(fallback);
    }
    // ERR_error_string_n cuts the text to the buffer and always ends it with a NUL.
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return text.data();
}

// Rounded up, so 0.3 ms left still gives a 1 ms poll instead of a busy loop on 0; a passed
// deadline gives 0, never a negative value.
std::chrono::milliseconds Remaining(std::chrono::steady_clock::time_point deadline) {
    return std::max(
        std::chrono::milliseconds::zero(),
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

// Notes the depth of the first certificate that fails verification, for the message. No
// peer-verification mode is set, so the handshake goes on whatever this answers.
int NoteFailedDepth(int ok, X509_STORE_CTX* store) {
    // The SSL is found through the index that the library reserves for it in the store context;
    // its app data is m_failedDepth, attached in the constructor.
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* depth = ssl == nullptr ? nullptr : static_cast<int*>(SSL_get_app_data(ssl));
    // Only the first failure is kept: ConnectTo sets the depth to -1 before each handshake.
    if (ok == 0 && depth != nullptr && *depth < 0) {
        *depth = X509_STORE_CTX_get_error_depth(store);
    }
    return ok;
}

// Puts the channel back to unconnected and closes its socket.
void ResetChannel(BIO* bio) {
    // BIO_pop detaches the socket BIO, which was made with BIO_CLOSE, so freeing it also closes
    // the descriptor; with no socket pushed, the pop gives null and nothing is freed.
    BIO_reset(bio);
    BIO_free_all(BIO_pop(bio));
}

// Resets the channel however an operation ends.
class CChannelReset {
public:
    // DoOperation creates it after its early checks, so every later return, whether from connect,
    // write, read or parse, leaves the channel unconnected for the next operation.
    explicit CChannelReset(BIO* bio) : m_bio(bio) {}
    ~CChannelReset() { ResetChannel(m_bio); }
    CChannelReset(const CChannelReset&) = delete;
    CChannelReset& operator=(const CChannelReset&) = delete;

private:
    BIO* m_bio;
};

} // namespace

// Setup stops at the first failure and keeps the reason in m_setupError. When the context or the
// trust file fails, m_pBio stays null, and DoOperation takes that as the sign to fail with the
// stored reason.
CQELOpenSSLVORNClient::CQELOpenSSLVORNClient(GatewayServer server,
                                             platform::CMessageBox& messageBox,
                                             TransportOptions options)
    : CQELVORNClient(std::move(server), messageBox), m_options(std::move(options)) {
    platform::IgnoreBrokenPipe();
    // Loads the error strings that LibraryErrorText turns codes into.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);

    m_pCtx = SSL_CTX_new(TLS_client_method());
    if (m_pCtx == nullptr) {
        m_setupError = LibraryErrorText("cannot create the TLS context");
        SetMessage(m_setupError);
        return;
    }
    LoadTrustFile();
    if (!m_setupError.empty()) {
        return;
    }
    // SSL_VERIFY_NONE lets the handshake finish even with a bad chain; CheckVerification reads the
    // outcome afterwards, so the message can give the failing depth rather than a bare handshake
    // error.
    SSL_CTX_set_verify(m_pCtx, SSL_VERIFY_NONE, &NoteFailedDepth);
    // The 1 makes the BIO the client end of the handshake.
    m_pBio = BIO_new_ssl(m_pCtx, 1);
    if (m_pBio == nullptr || BIO_get_ssl(m_pBio, &m_pSsl) != 1 || m_pSsl == nullptr) {
        m_setupError = LibraryErrorText("cannot create the TLS channel");
        SetMessage(m_setupError);
        return;
    }
    // NoteFailedDepth finds m_failedDepth through this app data.
    SSL_set_app_data(m_pSsl, &m_failedDepth);
    // With auto-retry, a read that only processes a non-application record goes on rather than
    // reporting a retry with no data.
    SSL_set_mode(m_pSsl, SSL_MODE_AUTO_RETRY);
}

// m_pSsl belongs to m_pBio and is freed with it; both calls accept null, which covers a setup that
// failed early.
CQELOpenSSLVORNClient::~CQELOpenSSLVORNClient() {
    BIO_free_all(m_pBio);
    SSL_CTX_free(m_pCtx);
}

// Without the trusted certificates no server can be verified, so no operation connects.
void CQELOpenSSLVORNClient::LoadTrustFile() {
    std::string why;
    if (gateway::LoadTrustFile(m_pCtx, m_options.trustFile, why)) {
        return;
    }
    std::error_code ignored;
    // The error_code overload does not throw; on failure it returns an empty path and fills
    // ignored.
    const std::filesystem::path where = std::filesystem::absolute(m_options.trustFile, ignored);
    m_setupError = std::string(resources::LoadResString(resources::IDS_INVALID_CERTIFICATE)) +
                   ": the trusted certificates could not be loaded; they are expected in " +
                   platform::Utf8ToGbkForDisplay(where.string()) + " (" +
                   platform::Utf8ToGbkForDisplay(why) + ")";
    SetMessage(m_setupError);
}

// A numeric host is checked against the certificate's IP addresses and is not sent as SNI, which
// carries names only. A name is checked against the DNS names, with a wildcard only as a whole
// label, so "f*.example.com" does not match, and it is also sent as SNI.
bool CQELOpenSSLVORNClient::ExpectServerName() {
    const std::string& host = GetServer().host;
    if (platform::IsNumericAddress(host)) {
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_pSsl), host.c_str()) == 1;
    }
    SSL_set_hostflags(m_pSsl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return SSL_set1_host(m_pSsl, host.c_str()) == 1 &&
           SSL_set_tlsext_host_name(m_pSsl, host.c_str()) == 1;
}

bool CQELOpenSSLVORNClient::DoOperation(int op) {
    // A failed setup repeats its reason at every call, without touching the network.
    if (m_pBio == nullptr) {
        SetMessage(m_setupError);
        return false;
    }
    if (StopToken().stop_requested()) {
        SetMessage(kStopped);
        return false;
    }
    // Clearing the error queue first keeps stale library errors out of this operation's message.
    ERR_clear_error();
    const platform::CStopWaker stop(StopToken());
    // The deadline is fixed once for every step: an option of 30 s still gives 20 s in all, shared
    // by lookup, connect, write and read.
    const Exchange exchange{
        std::chrono::steady_clock::now() + std::min(m_options.timeout, kLongestExchange), stop};
    const CChannelReset reset(m_pBio);
    std::string answer;
    // Each step sets its own message on failure, and the chain stops at the first one that fails.
    if (!ConnectChannel(exchange) || !CheckVerification() ||
        !WriteRequest(BuildRequest(op), exchange) || !ReadAnswer(answer, exchange)) {
        return false;
    }
    // Only a connect goes on to read the account fields after SUCCESS.
    return ParseResponse(answer, op == OP_CONNECT);
}

// Tries each resolved address in turn; after a failed address the channel is reset, so the next
// one starts with a fresh socket and TLS session.
bool CQELOpenSSLVORNClient::ConnectChannel(const Exchange& exchange) {
    std::vector<std::string> addresses;
    std::string ignored;
    const platform::CHostResolver resolver(m_options.nameServers, m_options.outgoing);
    const platform::CHostResolver::Result resolved = resolver.Resolve(
        GetServer().host, Remaining(exchange.deadline), addresses, ignored, &exchange.stop);
    // Starting as Failed makes a failed lookup, or an empty address list, end as a network
    // problem.
    WaitResult waited = resolved == platform::CHostResolver::Result::Stopped ? WaitResult::Stopped
                                                                             : WaitResult::Failed;
    std::string why;
    if (resolved == platform::CHostResolver::Result::Resolved) {
        for (const std::string& address : addresses) {
            waited = ConnectTo(address, exchange, why);
            // A time-out also ends the loop, because the deadline is shared and later addresses
            // would have no time left.
            if (waited != WaitResult::Failed) {
                break;
            }
            ResetChannel(m_pBio);
        }
    }
    // Errors queued by the addresses that failed are dropped, so the next steps report only their
    // own.
    ERR_clear_error();
    if (waited == WaitResult::Ready) {
        return true;
    }
    if (waited == WaitResult::Stopped) {
        SetMessage(kStopped);
        return false;
    }
    // Why a socket could not even start says what to mend (an interface that went away).
    const std::string_view problem = resources::LoadResString(resources::IDS_NETWORK_PROBLEM);
    // why is filled only by StartConnect; a handshake that failed or timed out adds nothing to it,
    // and the message is then the bare network problem.
    SetMessage(why.empty() ? std::string(problem)
                           : std::string(problem) + ": " + platform::Utf8ToGbkForDisplay(why));
    return false;
}

CQELOpenSSLVORNClient::WaitResult CQELOpenSSLVORNClient::ConnectTo(const std::string& address,
                                                                   const Exchange& exchange,
                                                                   std::string& why) {
    // A reset may clear the session's names, so they are set for every connect.
    if (!ExpectServerName()) {
        return WaitResult::Failed;
    }
    const platform::OutgoingInterface* outgoing =
        m_options.outgoing ? &*m_options.outgoing : nullptr;
    // Non-blocking, so that every step waits in poll() and is bounded by the deadline; and
    // without Nagle's delay, which would hold the request back behind the handshake's last
    // record until the server's delayed acknowledgement.
    const int fd = platform::StartConnect(address, GetServer().tlsPort, outgoing, why);
    if (fd < 0) {
        return WaitResult::Failed;
    }
    // BIO_CLOSE makes the socket BIO own fd, so that ResetChannel's free closes it; if the BIO
    // cannot be made, fd is closed here instead.
    BIO* socket = BIO_new_socket(fd, BIO_CLOSE);
    if (socket == nullptr) {
        close(fd);
        return WaitResult::Failed;
    }
    BIO_push(m_pBio, socket);
    // Reset for each handshake, so that a depth noted for an earlier address is never reported.
    m_failedDepth = -1;
    // The handshake's first write waits for the connect to complete.
    while (BIO_do_handshake(m_pBio) <= 0) {
        if (!BIO_should_retry(m_pBio)) {
            return WaitResult::Failed;
        }
        if (const WaitResult waited = WaitForChannel(exchange); waited != WaitResult::Ready) {
            return waited;
        }
    }
    return WaitResult::Ready;
}

// Reads the result that the handshake stored without acting on it. Example: a chain that fails at
// its leaf gives the invalid-certificate text, then " errorcode=<code> depth=0: " and the
// library's reason. A depth still at -1 is shown as 0.
bool CQELOpenSSLVORNClient::CheckVerification() {
    const long result = SSL_get_verify_result(m_pSsl);
    if (result == X509_V_OK) {
        return true;
    }
    std::array<char, 64> detail{};
    std::snprintf(detail.data(), detail.size(), " errorcode=%ld depth=%d: ", result,
                  std::max(m_failedDepth, 0));
    const bool wrongName =
        result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH;
    // A name or address mismatch gets a plainer reason that names the expected host.
    const std::string why = wrongName ? "the server's certificate does not name " + GetServer().host
                                      : std::string(X509_verify_cert_error_string(result));
    SetMessage(std::string(resources::LoadResString(resources::IDS_INVALID_CERTIFICATE)) +
               detail.data() + why);
    return false;
}

bool CQELOpenSSLVORNClient::WriteRequest(const std::string& request, const Exchange& exchange) {
    for (;;) {
        // Without partial writes, one TLS write sends all of the request or nothing.
        if (BIO_write(m_pBio, request.data(), static_cast<int>(request.size())) > 0) {
            return true;
        }
        // A retry waits for the socket, since a TLS write may need to read first, and then hands
        // the whole request in again; any other failure ends with the library's or the system's
        // reason.
        const WaitResult waited =
            BIO_should_retry(m_pBio) ? WaitForChannel(exchange) : WaitResult::Failed;
        if (waited != WaitResult::Ready) {
            FailStep("Error:write:BIO_should_retry:", waited);
            return false;
        }
    }
}

// Reads into a fixed buffer until the end marker appears, the buffer fills or the server closes.
// Example: a 5000-byte answer with no marker in its first 4096 bytes stops at 4096, and
// ParseResponse then rejects it for the missing marker.
bool CQELOpenSSLVORNClient::ReadAnswer(std::string& answer, const Exchange& exchange) {
    std::array<char, kAnswerCapacity> buffer{};
    std::size_t held = 0;
    // Nothing after the end marker is used, so a server that keeps the connection open
    // after its answer is not waited for.
    while (held < buffer.size() &&
           std::string_view(buffer.data(), held).find(kAnswerEndMarker) == std::string_view::npos) {
        const int got =
            BIO_read(m_pBio, buffer.data() + held, static_cast<int>(buffer.size() - held));
        if (got > 0) {
            held += static_cast<std::size_t>(got);
            continue;
        }
        // A read that cannot be retried, including 0 for an orderly close, counts as Closed.
        const WaitResult waited =
            BIO_should_retry(m_pBio) ? WaitForChannel(exchange) : WaitResult::Closed;
        if (waited == WaitResult::Ready) {
            continue;
        }
        // The server closed after sending something: what it sent is the answer.
        if (waited == WaitResult::Closed && held > 0) {
            break;
        }
        // A close before any byte, a time-out, a stop or a failed wait each end here.
        FailStep("Error:read:", waited, "\n");
        return false;
    }
    ERR_clear_error();
    answer.assign(buffer.data(), held);
    return true;
}

CQELOpenSSLVORNClient::WaitResult CQELOpenSSLVORNClient::WaitForChannel(const Exchange& exchange) {
    int fd = -1;
    // BIO_get_fd is asked of the TLS end and is answered from the socket below it; with no socket
    // there is nothing to wait on.
    if (BIO_get_fd(m_pBio, &fd) < 0 || fd < 0) {
        return WaitResult::Failed;
    }
    short events = 0;
    // The flags follow the retry reason of the last BIO call: a step that wants input waits for
    // POLLIN, a write or a pending connect for POLLOUT.
    if (BIO_should_read(m_pBio)) {
        events |= POLLIN;
    }
    // A connect in progress completes when the socket becomes writable.
    if (BIO_should_write(m_pBio) || BIO_should_io_special(m_pBio)) {
        events |= POLLOUT;
    }
    // Negative descriptors are skipped by poll().
    std::array<pollfd, 2> watched{{{fd, events, 0}, {exchange.stop.Fd(), POLLIN, 0}}};
    for (;;) {
        // Checked on every pass, so a stop that woke poll, or one that came during a slice,
        // returns Stopped before any readiness.
        if (exchange.stop.StopRequested()) {
            return WaitResult::Stopped;
        }
        auto remaining = Remaining(exchange.deadline);
        if (remaining.count() <= 0) {
            return WaitResult::TimedOut;
        }
        // With no descriptor the stop cannot wake poll, so the wait runs in 20 ms slices: a 15 s
        // remainder means at most 750 polls.
        if (exchange.stop.Fd() < 0) {
            remaining = std::min(remaining, kStopSlice);
        }
        const int ready = poll(watched.data(), watched.size(), static_cast<int>(remaining.count()));
        // Ready needs events on the channel's socket; a wake from the stop descriptor alone loops
        // back to the stop check, and a stop that comes together with readiness wins.
        if (ready > 0 && watched[0].revents != 0 && !exchange.stop.StopRequested()) {
            return WaitResult::Ready;
        }
        // EINTR restarts the wait with a fresh remainder; a poll that ran out (ready is 0) loops,
        // and the next pass returns TimedOut.
        if (ready < 0 && errno != EINTR) {
            return WaitResult::Failed;
        }
    }
}

void CQELOpenSSLVORNClient::FailStep(std::string_view prefix, WaitResult waited,
                                     std::string_view suffix) {
    // A stop drops the queued errors and gives only the stop text, without prefix or suffix.
    if (waited == WaitResult::Stopped) {
        ERR_clear_error();
        SetMessage(kStopped);
        return;
    }
    SetMessage(std::string(prefix) + FailureText(waited) + std::string(suffix));
}

std::string CQELOpenSSLVORNClient::FailureText(WaitResult waited) {
    if (waited == WaitResult::TimedOut) {
        ERR_clear_error();
        return std::string(kTimedOut);
    }
    // errno is read here, so nothing between the failed call and this point may change it; a
    // queued library error, when there is one, takes the place of this fallback.
    const std::string fallback = waited == WaitResult::Closed
                                     ? "the server closed the connection"
                                     : std::error_code(errno, std::generic_category()).message();
    return LibraryErrorText(fallback);
}

// Lines end in a bare newline and the request line carries no HTTP version; the empty line ends
// the request. Example: user "a b", password "p&q", connect gives
// "uid=a%20b&password=p%26q&range=<range character>&operation=connect&timeout=1".
std::string CQELOpenSSLVORNClient::BuildRequest(int op) const {
    const GatewayServer& server = GetServer();
    std::string request = "GET https://" + server.TlsAuthority() + "/vornofqel?";
    request += "uid=" + EncodeUserName(UserName());
    request += "&password=" + UrlEncode(Password());
    request += "&range=";
    // An unchosen range is sent empty rather than as a zero byte.
    const char range = op == OP_DISCONNECTALL ? kRangeAllChar : RangeChar();
    if (range != 0) {
        request += range;
    }
    request += OperationParameter(op);
    request += "&timeout=1";
    // The bracketed form, so an IPv6 host gives "Host:[::1]".
    request += "\nHost:" + server.UrlHost();
    request += "\nUser-Agent:Mozilla/4.04[en](Win95;I;Nav)";
    request += "\nPragma:no-cache";
    request += "\nCache-Control:no-cache";
    request += "\n\n";
    return request;
}

// Reserves three bytes for each input byte, the most that any byte can become. Example: "a b/c"
// becomes "a+b%2Fc".
std::string CQELOpenSSLVORNClient::UrlEncode(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte == ' ') {
            encoded += '+';
        } else if (IsEncodedByte(byte)) {
            AppendPercentEncoded(encoded, byte);
        } else {
            encoded += character;
        }
    }
    return encoded;
}

// Unlike UrlEncode, a space becomes "%20" rather than "+", and '%', '/' and the other punctuation
// stay raw: "x%y z" gives "x%y%20z".
std::string CQELOpenSSLVORNClient::EncodeUserName(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (IsUserNameDelimiter(byte)) {
            AppendPercentEncoded(encoded, byte);
        } else {
            encoded += character;
        }
    }
    return encoded;
}

} // namespace gateway
