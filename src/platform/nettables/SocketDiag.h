#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One IPv6 socket as sock_diag lists it.
struct Ipv6Socket {
    std::array<std::uint8_t, 16> localAddress{};
    std::uint16_t localPort = 0; // host order
    std::array<std::uint8_t, 16> remoteAddress{};
    std::uint16_t remotePort = 0;
    int state = 0;       // the kernel's TCP_* state
    bool v6Only = false; // IPV6_V6ONLY: the socket takes no IPv4 traffic
};

// The IPv6 sockets of protocol (IPPROTO_TCP or IPPROTO_UDP) of the calling thread's network
// namespace, in the kernel's order, through sock_diag (/proc/net/tcp6 does not say which
// sockets are IPv6 only). On false sockets is untouched and error holds a one-line English
// reason (the kernel may lack the diag module of the protocol). Safe to call from any
// thread.
bool ReadIpv6Sockets(int protocol, std::vector<Ipv6Socket>& sockets, std::string& error);

} // namespace platform
