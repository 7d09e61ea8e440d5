/*
 * Opens non-blocking TCP connections to numeric addresses without waiting for them to complete.
 * ToSockaddr tries IPv4 first and then IPv6 to fill a sockaddr_storage. StartConnect refuses an
 * outgoing interface for IPv6 targets, makes the socket, turns off Nagle's delay, ties it to the
 * interface, and fires connect. The caller learns the outcome once the socket turns writable, or
 * from the next write.
 */
#include "platform/netio/StreamConnect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

std::string SystemError(int code) {
    return std::error_code(code, std::generic_category()).message();
}

// The address as a socket address; false when it is not numeric.
bool ToSockaddr(const std::string& address, std::uint16_t port, sockaddr_storage& storage,
                socklen_t& length) {
    // Zeroing clears the fields that are never set below, such as the IPv6 flow info and scope id.
    storage = {};
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &ipv4->sin_addr) == 1) {
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        length = sizeof *ipv4;
        return true;
    }
    // Family, port and length are filled before the IPv6 parse; only its result says whether they
    // count. "::1" parses, "example" does not.
    auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&storage);
    ipv6->sin6_family = AF_INET6;
    ipv6->sin6_port = htons(port);
    length = sizeof *ipv6;
    return inet_pton(AF_INET6, address.c_str(), &ipv6->sin6_addr) == 1;
}

} // namespace

int StartConnect(const std::string& address, std::uint16_t port, const OutgoingInterface* outgoing,
                 std::string& error) {
    sockaddr_storage target{};
    socklen_t length = 0;
    if (!ToSockaddr(address, port, target, length)) {
        error = "not a numeric address: " + address;
        return -1;
    }
    // BindToInterface binds an IPv4 address, which an IPv6 socket cannot take.
    if (outgoing != nullptr && target.ss_family != AF_INET) {
        error = "the network interface \"" + outgoing->name + "\" is used for IPv4 only";
        return -1;
    }
    const int fd = socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "cannot create a socket: " + SystemError(errno);
        return -1;
    }
    const int on = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        error = "cannot set up the socket: " + SystemError(errno);
    } else if (outgoing == nullptr || BindToInterface(fd, *outgoing, error)) {
        // A refusal that comes at once shows in the first write, as a later one does.
        [[maybe_unused]] const int started =
            connect(fd, reinterpret_cast<const sockaddr*>(&target), length);
        // On a non-blocking socket connect usually answers -1 with EINPROGRESS, so its result is
        // not read as failure.
        return fd;
    }
    // Reached only when setsockopt or BindToInterface failed; error already holds the reason.
    close(fd);
    return -1;
}

} // namespace platform
