/*
 * Finds a named network interface's first IPv4 address and ties sockets to that interface.
 * FindOutgoingInterface checks the name's form, confirms that the kernel knows the name, then
 * walks the getifaddrs list for an IPv4 entry of that name. The result is a snapshot taken at
 * lookup time, so a later BindToInterface can still fail if the interface has since lost the
 * address. BindToInterface must run on a socket that is not yet bound, before it connects or
 * sends.
 */
#include "platform/netio/OutgoingInterface.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace platform {
namespace {

// Turns an errno value into the standard library's message text for it.
std::string SystemError(int code) {
    return std::error_code(code, std::generic_category()).message();
}

using InterfaceList = std::unique_ptr<ifaddrs, decltype(&freeifaddrs)>;

// Walks the list in kernel order and answers the s_addr of the first IPv4 entry whose name
// matches, still in network byte order; entries with no address at all are skipped.
std::optional<std::uint32_t> FirstIpv4Address(const ifaddrs* list, const std::string& name) {
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET &&
            name == entry->ifa_name) {
            return reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        }
    }
    return std::nullopt;
}

} // namespace

std::string OutgoingInterface::Address() const {
    std::array<char, INET_ADDRSTRLEN> text{};
    in_addr value{address};
    return inet_ntop(AF_INET, &value, text.data(), text.size()) != nullptr ? text.data() : "";
}

// Rejects empty names, names over 15 bytes, "." and "..", and any byte that is '/', ':', a space
// or control character (at or below 0x20), or DEL; "eth0" passes, "eth 0" does not.
bool IsUsableInterfaceName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxInterfaceNameLength && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), [](char c) {
               return c == '/' || c == ':' || static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
           });
}

std::optional<OutgoingInterface> FindOutgoingInterface(const std::string& name,
                                                       std::string& error) {
    // Not echoed: it may hold anything.
    if (!IsUsableInterfaceName(name)) {
        error = "not a network interface name: 1 to 15 characters without '/', ':' or blanks";
        return std::nullopt;
    }
    // if_nametoindex answers 0 for a name the kernel does not know, which gives its own message
    // apart from the no-address case.
    if (if_nametoindex(name.c_str()) == 0) {
        error = "there is no network interface \"" + name + "\"";
        return std::nullopt;
    }
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        error = "cannot list the network interfaces: " + SystemError(errno);
        return std::nullopt;
    }
    // The unique_ptr takes the list, so freeifaddrs runs on every return below.
    const InterfaceList list(raw, &freeifaddrs);
    const std::optional<std::uint32_t> address = FirstIpv4Address(list.get(), name);
    if (!address) {
        error = "the network interface \"" + name + "\" has no IPv4 address";
        return std::nullopt;
    }
    return OutgoingInterface{name, *address};
}

bool BindToInterface(int fd, const OutgoingInterface& outgoing, std::string& error) {
    // Without the right to (CAP_NET_RAW on older kernels) the address alone has to do.
    if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, outgoing.name.c_str(),
                   static_cast<socklen_t>(outgoing.name.size())) != 0 &&
        errno != EPERM) {
        error = "cannot use the network interface \"" + outgoing.name + "\": " + SystemError(errno);
        return false;
    }
    // The zeroed port leaves the local port to the system; only the source address is fixed.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = outgoing.address;
    // Binding fails once the address is no longer on any interface, which tells the caller the
    // snapshot went stale.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = "cannot use the address " + outgoing.Address() + " of the network interface \"" +
                outgoing.name + "\": " + SystemError(errno);
        return false;
    }
    return true;
}

} // namespace platform
