#pragma once

#include "platform/nettables/NetworkState.h"
#include "platform/nettables/SocketDiag.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One socket of a /proc/net/tcp or /proc/net/udp table, as the kernel states it.
struct SocketLine {
    Endpoint local;
    Endpoint remote;
    int state = 0; // the kernel's TCP_* state
};

// Parses the text of /proc/net/tcp or /proc/net/udp (a heading line, then one socket a
// line). Answers false with the reason when a line is not of that form; lines stays
// untouched then.
bool ParseSocketTable(std::string_view text, std::vector<SocketLine>& lines, std::string& error);

// The IPv4 socket that an IPv6 one is: one with IPv4-mapped addresses (::ffff:a.b.c.d, as
// a dual-stack socket has for IPv4 peers), or a dual-stack one bound to the wildcard "::",
// which takes IPv4 as 0.0.0.0 does. False for a socket of IPv6 only.
bool Ipv4View(const Ipv6Socket& socket, SocketLine& line);

// The IPv4 TCP sockets of the calling thread's network namespace with their report states:
// those of /proc/thread-self/net/tcp and the IPv4 view of the IPv6 ones, sorted by local
// and then remote endpoint (addresses compared as numbers). When the IPv6 sockets cannot be
// listed, answers true with the others and says so in error.
bool ReadTcpSockets(std::vector<TcpRow>& rows, std::string& error);

// The local endpoints of the IPv4 UDP sockets, the same way.
bool ReadUdpSockets(std::vector<Endpoint>& rows, std::string& error);

} // namespace platform
