/*
 * Lists one protocol's IPv6 sockets through a NETLINK_SOCK_DIAG dump. ReadIpv6Sockets builds one
 * inet_diag_req_v2, and DumpMessages sends it and hands each reply to ToIpv6Socket. ToIpv6Socket
 * copies the reply's addresses, ports, state and IPV6_V6ONLY flag into an Ipv6Socket.
 */
#include "platform/nettables/SocketDiag.h"

#include "platform/nettables/NetlinkDump.h"
#include "platform/nettables/NetlinkLibrary.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/sock_diag.h>
#include <netlink/attr.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <sys/socket.h>

#include <cstring>
#include <span>

namespace platform {
namespace {

bool ToIpv6Socket(nl_msg* message, std::vector<Ipv6Socket>& sockets, std::string& error) {
    nlmsghdr* header = Nl().nlmsgHdr(message);
    std::array<nlattr*, INET_DIAG_MAX + 1> attributes{};
    // The attributes follow the fixed inet_diag_msg; a reply that fails to parse ends the dump
    // with this error.
    if (Nl().nlmsgParse(header, sizeof(inet_diag_msg), attributes.data(), INET_DIAG_MAX, nullptr) <
        0) {
        error = "cannot parse a socket of the sock_diag dump";
        return false;
    }
    const auto* diag = static_cast<const inet_diag_msg*>(Nl().nlmsgData(header));
    Ipv6Socket socket;
    std::memcpy(socket.localAddress.data(), diag->id.idiag_src, socket.localAddress.size());
    std::memcpy(socket.remoteAddress.data(), diag->id.idiag_dst, socket.remoteAddress.size());
    socket.localPort = ntohs(diag->id.idiag_sport);
    socket.remotePort = ntohs(diag->id.idiag_dport);
    socket.state = diag->idiag_state;
    const nlattr* v6Only = attributes[INET_DIAG_SKV6ONLY];
    // A reply without the INET_DIAG_SKV6ONLY attribute counts as not IPv6 only.
    socket.v6Only = v6Only != nullptr && Nl().nlaGetU8(const_cast<nlattr*>(v6Only)) != 0;
    sockets.push_back(socket);
    return true;
}

} // namespace

bool ReadIpv6Sockets(int protocol, std::vector<Ipv6Socket>& sockets, std::string& error) {
    inet_diag_req_v2 request{};
    request.sdiag_family = AF_INET6;
    request.sdiag_protocol = static_cast<std::uint8_t>(protocol);
    // Every bit set asks for sockets in every state, listeners included.
    request.idiag_states = ~0U;
    std::vector<Ipv6Socket> read;
    // The clear callback empties read whenever DumpMessages calls it; results reach sockets only
    // when the whole dump succeeds.
    if (!DumpMessages(
            NETLINK_SOCK_DIAG, SOCK_DIAG_BY_FAMILY, std::as_bytes(std::span(&request, 1)),
            [&read] { read.clear(); },
            [&read](nl_msg* message, std::string& failure) {
                return ToIpv6Socket(message, read, failure);
            },
            error)) {
        error = "cannot list the IPv6 sockets through sock_diag: " + error;
        return false;
    }
    sockets = std::move(read);
    return true;
}

} // namespace platform
