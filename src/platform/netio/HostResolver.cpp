/*
 * Resolves a host name to numeric address texts through c-ares within a deadline that a stop can
 * cut short. Resolve answers numeric hosts directly. Otherwise it initialises c-ares once per
 * process, opens a fresh CChannel with the configured name servers and optional outgoing
 * interface, and starts ares_getaddrinfo with CollectAddresses writing into a local Lookup. It
 * then calls Step until that callback has set done, the deadline passes or a stop is seen. Step
 * polls the channel's sockets and the stop's descriptor for no longer than both the deadline and
 * c-ares' next retry, then hands whatever became ready to ares_process_fd.
 */
#include "platform/netio/HostResolver.h"

#include <ares.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <utility>

namespace platform {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

// A stop without a descriptor of its own is looked at this often.
constexpr std::chrono::milliseconds kStopSlice{20};

// Going means poll again; TimedOut and Stopped end the lookup with that result.
enum class StepResult { Going, TimedOut, Stopped };

// What one lookup found; filled by c-ares' callback.
struct Lookup {
    // Set only by CollectAddresses; Resolve keeps stepping until it is true.
    bool done = false;
    int status = ARES_ENOTFOUND;
    std::vector<std::string> addresses;
};

// c-ares calls this once per lookup, possibly from ares_destroy. It keeps the IPv4 and IPv6 nodes
// as text in the order c-ares listed them, skipping any text already kept. It frees the result
// itself, since c-ares hands ownership to the callback.
void CollectAddresses(void* arg, int status, int /*timeouts*/, ares_addrinfo* result) {
    auto* lookup = static_cast<Lookup*>(arg);
    lookup->done = true;
    lookup->status = status;
    for (const ares_addrinfo_node* node = result != nullptr ? result->nodes : nullptr;
         node != nullptr; node = node->ai_next) {
        std::array<char, INET6_ADDRSTRLEN> text{};
        const void* address =
            node->ai_family == AF_INET
                ? static_cast<const void*>(
                      &reinterpret_cast<const sockaddr_in*>(node->ai_addr)->sin_addr)
                : static_cast<const void*>(
                      &reinterpret_cast<const sockaddr_in6*>(node->ai_addr)->sin6_addr);
        if ((node->ai_family == AF_INET || node->ai_family == AF_INET6) &&
            inet_ntop(node->ai_family, address, text.data(), text.size()) != nullptr &&
            std::find(lookup->addresses.begin(), lookup->addresses.end(), text.data()) ==
                lookup->addresses.end()) {
            lookup->addresses.emplace_back(text.data());
        }
    }
    ares_freeaddrinfo(result);
}

// ares_library_init runs once per process. Its status is stored and returned to every later
// caller, so a failure is not retried.
int InitialiseLibrary() {
    static std::once_flag once;
    static int status = ARES_SUCCESS;
    std::call_once(once, [] { status = ares_library_init(ARES_LIB_INIT_ALL); });
    return status;
}

// One c-ares channel for one lookup; destroying it ends whatever is still pending.
class CChannel {
public:
    CChannel() = default;
    ~CChannel() {
        if (m_channel != nullptr) {
            ares_destroy(m_channel);
        }
    }
    CChannel(const CChannel&) = delete;
    CChannel& operator=(const CChannel&) = delete;

    int Open(const std::vector<std::string>& nameServers,
             const std::optional<OutgoingInterface>& outgoing) {
        ares_options options{};
        if (const int status = ares_init_options(&m_channel, &options, 0); status != ARES_SUCCESS) {
            m_channel = nullptr;
            return status;
        }
        std::string servers;
        for (const std::string& server : nameServers) {
            servers += (servers.empty() ? "" : ",") + server;
        }
        const int status =
            servers.empty() ? ARES_SUCCESS : ares_set_servers_ports_csv(m_channel, servers.c_str());
        // A name server on this machine (a router's dnsmasq, systemd-resolved's stub) is
        // reached over loopback only, and chooses its own way out.
        if (status == ARES_SUCCESS && outgoing && !AsksLoopback()) {
            // c-ares tries the device and, without the right to, goes on with the address.
            ares_set_local_dev(m_channel, outgoing->name.c_str());
            // ntohl turns the interface's address into host byte order, the order
            // ares_set_local_ip4 takes.
            ares_set_local_ip4(m_channel, ntohl(outgoing->address));
        }
        return status;
    }

    [[nodiscard]] ares_channel Get() const { return m_channel; }

private:
    // Whether any name server of the channel is a loopback address.
    [[nodiscard]] bool AsksLoopback() const {
        ares_addr_port_node* servers = nullptr;
        // When the list cannot be read the answer is false, so the outgoing interface is still
        // applied.
        if (ares_get_servers_ports(m_channel, &servers) != ARES_SUCCESS) {
            return false;
        }
        bool loopback = false;
        for (const ares_addr_port_node* server = servers; server != nullptr;
             server = server->next) {
            loopback =
                loopback ||
                (server->family == AF_INET &&
                 (ntohl(server->addr.addr4.s_addr) >> 24U) == IN_LOOPBACKNET) ||
                (server->family == AF_INET6 &&
                 IN6_IS_ADDR_LOOPBACK(reinterpret_cast<const in6_addr*>(&server->addr.addr6)));
        }
        ares_free_data(servers);
        return loopback;
    }

    ares_channel m_channel = nullptr;
};

// Waits for the channel's sockets or its next retry, at most until deadline, and lets
// c-ares handle what happened; a stop, when given, ends the wait at once.
StepResult Step(ares_channel channel, Deadline deadline, const CStopWaker* stop) {
    // Checked before any poll, so a stop requested earlier ends the lookup without waiting.
    if (stop != nullptr && stop->StopRequested()) {
        return StepResult::Stopped;
    }
    // Rounded up, so 0.3 ms left counts as 1 ms, and the deadline is reached only when no time at
    // all remains.
    auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) {
        return StepResult::TimedOut;
    }
    // With no descriptor to wake the poll, a stop can only be seen between waits, so each wait
    // lasts at most 20 ms.
    if (stop != nullptr && stop->Fd() < 0) {
        remaining = std::min(remaining, kStopSlice);
    }
    std::array<ares_socket_t, ARES_GETSOCK_MAXNUM> sockets{};
    const int mask = ares_getsock(channel, sockets.data(), static_cast<int>(sockets.size()));
    std::vector<pollfd> watched;
    if (stop != nullptr && stop->Fd() >= 0) {
        watched.push_back({stop->Fd(), POLLIN, 0});
    }
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
        const auto events = static_cast<short>((ARES_GETSOCK_READABLE(mask, i) ? POLLIN : 0) |
                                               (ARES_GETSOCK_WRITABLE(mask, i) ? POLLOUT : 0));
        if (events != 0) {
            watched.push_back({sockets[static_cast<std::size_t>(i)], events, 0});
        }
    }
    // The remaining time as a timeval, so 2500 ms becomes {2 s, 500000 µs}. ares_timeout answers
    // the shorter of that and the channel's next retry.
    timeval limit{static_cast<time_t>(remaining.count() / 1000),
                  static_cast<suseconds_t>((remaining.count() % 1000) * 1000)};
    timeval next{};
    const timeval* wait = ares_timeout(channel, &limit, &next);
    // Microseconds are rounded up, so 1500 µs waits 2 ms rather than 1, and a retry that is nearly
    // due is not polled for with a zero wait.
    const int waitMs = static_cast<int>(wait->tv_sec * 1000 + (wait->tv_usec + 999) / 1000);
    const int ready = poll(watched.data(), watched.size(), waitMs);
    if (stop != nullptr && stop->StopRequested()) {
        return StepResult::Stopped;
    }
    // An interrupted poll is simply repeated; any other poll error ends the lookup as TimedOut.
    if (ready < 0) {
        return errno == EINTR ? StepResult::Going : StepResult::TimedOut;
    }
    if (ready == 0) {
        ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD); // retries and time-outs
        return StepResult::Going;
    }
    for (const pollfd& entry : watched) {
        // The stop's descriptor is only a wake-up and does not belong to c-ares. An error or
        // hang-up is passed as both readable and writable, so c-ares touches the socket and
        // notices the failure.
        if (entry.revents != 0 && (stop == nullptr || entry.fd != stop->Fd())) {
            const bool readable = (entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
            const bool writable = (entry.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
            ares_process_fd(channel, readable ? entry.fd : ARES_SOCKET_BAD,
                            writable ? entry.fd : ARES_SOCKET_BAD);
        }
    }
    return StepResult::Going;
}

} // namespace

bool IsNumericAddress(const std::string& host) {
    // Sized for an IPv6 address, so either parse has room. A bracketed address fails both parses
    // and goes to the lookup.
    std::array<unsigned char, sizeof(in6_addr)> address{};
    return inet_pton(AF_INET, host.c_str(), address.data()) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address.data()) == 1;
}

CHostResolver::CHostResolver(std::vector<std::string> nameServers,
                             std::optional<OutgoingInterface> outgoing)
    : m_nameServers(std::move(nameServers)), m_outgoing(std::move(outgoing)) {}

CHostResolver::Result CHostResolver::Resolve(const std::string& host,
                                             std::chrono::milliseconds timeout,
                                             std::vector<std::string>& addresses,
                                             std::string& error, const CStopWaker* stop) const {
    // The c-ares of Debian 12 asks the DNS even for a numeric host, so a dead name server
    // would fail a lookup that needs none.
    if (IsNumericAddress(host)) {
        // Answered as written, without normalising the text.
        addresses = {host};
        return Result::Resolved;
    }
    const Deadline deadline = std::chrono::steady_clock::now() + timeout;
    Lookup lookup; // outlives the channel, whose destruction may still call back
    CChannel channel;
    int status = InitialiseLibrary();
    if (status == ARES_SUCCESS) {
        status = channel.Open(m_nameServers, m_outgoing);
    }
    if (status != ARES_SUCCESS) {
        error = ares_strerror(status);
        return Result::Failed;
    }
    ares_addrinfo_hints hints{};
    hints.ai_family = m_outgoing ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // c-ares may call CollectAddresses before this returns, for instance for a name in /etc/hosts.
    // In that case the loop below does not run at all.
    ares_getaddrinfo(channel.Get(), host.c_str(), nullptr, &hints, CollectAddresses, &lookup);
    while (!lookup.done) {
        switch (Step(channel.Get(), deadline, stop)) {
        case StepResult::Going:
            break;
        case StepResult::TimedOut:
            error = "the name server did not answer in time";
            return Result::TimedOut;
        case StepResult::Stopped:
            error = "the lookup was stopped";
            return Result::Stopped;
        }
    }
    // A success that left no IPv4 or IPv6 text has nothing to answer and is reported as
    // ARES_ENODATA.
    if (lookup.status != ARES_SUCCESS || lookup.addresses.empty()) {
        error = ares_strerror(lookup.status == ARES_SUCCESS ? ARES_ENODATA : lookup.status);
        return Result::Failed;
    }
    addresses = std::move(lookup.addresses);
    return Result::Resolved;
}

} // namespace platform
