/*
 * Builds the sorted IPv4 TCP and UDP socket lists of the calling thread's network namespace.
 * ReadIpv4Sockets parses a /proc table through ReadTable, ParseSocketTable and ParseLine. It then
 * adds the IPv6 sockets that Ipv4View accepts, using MappedIpv4 and IsWildcard to judge them.
 * ReadTcpSockets and ReadUdpSockets shape these lines into rows and sort them with SortKey. A
 * failed IPv6 listing leaves only the table's sockets and a note in error.
 */
#include "platform/nettables/SocketTables.h"

#include "platform/nettables/ReportCodes.h"
#include "platform/system/BinaryFile.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <tuple>
#include <utility>

namespace platform {
namespace {

// A few hundred thousand sockets; a table past this is refused rather than read.
constexpr std::size_t kMaxTableBytes = std::size_t{64} << 20;

// Only the space character separates words, and leading spaces are skipped; when nothing but
// spaces remains, line is emptied.
std::string_view NextWord(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

template <typename Number>
bool ParseHex(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value, 16);
    // The whole text must be hex digits that fit Number; a trailing character or an overflow makes
    // it false.
    return failure == std::errc() && stop == end && !text.empty();
}

// "0100007F:1F90": the address as the kernel prints the 32-bit value it holds in network
// order, so the parsed number has the address's bytes in memory order; the port in host
// order.
bool ParseEndpoint(std::string_view text, Endpoint& endpoint) {
    const std::size_t colon = text.find(':');
    return colon == 8 && ParseHex(text.substr(0, colon), endpoint.address) &&
           ParseHex(text.substr(colon + 1), endpoint.port);
}

bool ParseLine(std::string_view line, SocketLine& socket) {
    NextWord(line); // the slot number
    return ParseEndpoint(NextWord(line), socket.local) &&
           ParseEndpoint(NextWord(line), socket.remote) && ParseHex(NextWord(line), socket.state);
}

auto SortKey(const Endpoint& endpoint) {
    return std::make_tuple(ntohl(endpoint.address), endpoint.port);
}

bool ReadTable(const char* path, std::vector<SocketLine>& lines, std::string& error) {
    std::string text;
    if (ReadFileUpTo(path, kMaxTableBytes, text) != ReadFileStatus::Ok) {
        error = std::string("cannot read ") + path + ": " + std::generic_category().message(errno);
        return false;
    }
    if (!ParseSocketTable(text, lines, error)) {
        error = std::string(path) + ": " + error;
        return false;
    }
    return true;
}

// The sockets of the IPv4 table at path and the IPv4 view of the IPv6 sockets of
// protocol; as ReadTcpSockets.
bool ReadIpv4Sockets(const char* path, int protocol, std::vector<SocketLine>& lines,
                     std::string& error) {
    std::vector<SocketLine> read;
    if (!ReadTable(path, read, error)) {
        return false;
    }
    std::vector<Ipv6Socket> ipv6;
    // An IPv6 failure is not fatal: error keeps the reason, ipv6 stays empty, and the call still
    // answers true with the table's sockets.
    if (!ReadIpv6Sockets(protocol, ipv6, error)) {
        error = "the IPv4 traffic of IPv6 sockets is left out: " + error;
    }
    for (const Ipv6Socket& socket : ipv6) {
        if (SocketLine line; Ipv4View(socket, line)) {
            read.push_back(line);
        }
    }
    lines = std::move(read);
    return true;
}

// The IPv4 address of an IPv4-mapped one, in network byte order.
bool MappedIpv4(const std::array<std::uint8_t, 16>& address, std::uint32_t& ipv4) {
    static constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0,    0,
                                                                   0, 0, 0, 0, 0xFF, 0xFF};
    // Bytes 0 to 9 must be zero and bytes 10 and 11 must be 0xFF. The last four bytes are copied
    // as they stand, so ipv4 keeps network order like a parsed table address.
    if (!std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), address.begin())) {
        return false;
    }
    std::memcpy(&ipv4, address.data() + kMappedPrefix.size(), sizeof ipv4);
    return true;
}

bool IsWildcard(const std::array<std::uint8_t, 16>& address) {
    return std::all_of(address.begin(), address.end(), [](std::uint8_t byte) { return byte == 0; });
}

} // namespace

bool ParseSocketTable(std::string_view text, std::vector<SocketLine>& lines, std::string& error) {
    std::vector<SocketLine> parsed;
    bool heading = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // std::exchange answers true only for the first line, so that line is skipped as the
        // heading whatever it holds; later lines of spaces only are skipped too.
        if (std::exchange(heading, false) ||
            line.find_first_not_of(' ') == std::string_view::npos) {
            continue;
        }
        SocketLine socket;
        if (!ParseLine(line, socket)) {
            // At most 80 characters of the line are quoted, and lines is not changed.
            error = "a socket line is not understood: " + std::string(line.substr(0, 80));
            return false;
        }
        parsed.push_back(socket);
    }
    lines = std::move(parsed);
    return true;
}

bool Ipv4View(const Ipv6Socket& socket, SocketLine& line) {
    SocketLine view;
    view.local.port = socket.localPort;
    view.remote.port = socket.remotePort;
    view.state = socket.state;
    // A socket serving an IPv4 peer has a mapped local address and either a mapped remote address
    // or the wildcard "::". With a wildcard remote, view.remote.address keeps SocketLine's
    // default.
    const bool mapped =
        MappedIpv4(socket.localAddress, view.local.address) &&
        (MappedIpv4(socket.remoteAddress, view.remote.address) || IsWildcard(socket.remoteAddress));
    // A socket bound to "::" without IPV6_V6ONLY also serves IPv4, and its addresses keep
    // SocketLine's defaults; an IPV6_V6ONLY socket on "::" gives false.
    const bool dualStackWildcard =
        !socket.v6Only && IsWildcard(socket.localAddress) && IsWildcard(socket.remoteAddress);
    if (!mapped && !dualStackWildcard) {
        return false;
    }
    line = view;
    return true;
}

bool ReadTcpSockets(std::vector<TcpRow>& rows, std::string& error) {
    std::vector<SocketLine> lines;
    if (!ReadIpv4Sockets("/proc/thread-self/net/tcp", IPPROTO_TCP, lines, error)) {
        return false;
    }
    std::vector<TcpRow> read;
    read.reserve(lines.size());
    for (const SocketLine& line : lines) {
        read.push_back({line.local, line.remote, ReportTcpState(line.state)});
    }
    // The order is local address, local port, remote address, remote port, with addresses compared
    // as numbers through SortKey.
    std::sort(read.begin(), read.end(), [](const TcpRow& left, const TcpRow& right) {
        return std::tuple_cat(SortKey(left.local), SortKey(left.remote)) <
               std::tuple_cat(SortKey(right.local), SortKey(right.remote));
    });
    rows = std::move(read);
    return true;
}

bool ReadUdpSockets(std::vector<Endpoint>& rows, std::string& error) {
    std::vector<SocketLine> lines;
    if (!ReadIpv4Sockets("/proc/thread-self/net/udp", IPPROTO_UDP, lines, error)) {
        return false;
    }
    std::vector<Endpoint> read;
    read.reserve(lines.size());
    for (const SocketLine& line : lines) {
        read.push_back(line.local);
    }
    // Equal endpoints are all kept; nothing is merged.
    std::sort(read.begin(), read.end(), [](const Endpoint& left, const Endpoint& right) {
        return SortKey(left) < SortKey(right);
    });
    rows = std::move(read);
    return true;
}

} // namespace platform
