#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The network interface that a command's connections go out through, as found when the
// command started.
struct OutgoingInterface {
    std::string name;
    std::uint32_t address = 0;                 // its IPv4 address, in network byte order
    [[nodiscard]] std::string Address() const; // dotted
};

// The longest interface name the system takes (IFNAMSIZ without the terminator).
inline constexpr std::size_t kMaxInterfaceNameLength = 15;

// Whether name can be an interface's name: 1 to 15 bytes, no '/', ':' or white space.
bool IsUsableInterfaceName(const std::string& name);

// Looks the interface up and answers it with its first IPv4 address; nothing, with a
// one-line English reason in error, when there is no such interface or it holds no IPv4
// address.
std::optional<OutgoingInterface> FindOutgoingInterface(const std::string& name, std::string& error);

// Ties the unbound socket fd to the interface before it connects or sends: to the
// interface itself (SO_BINDTODEVICE) when the process may, so that routing cannot take
// another way, and always to its IPv4 address. Answers false with the system's reason in
// error when the address cannot be bound (the interface lost it, or went away); fd is then
// unusable for the interface.
bool BindToInterface(int fd, const OutgoingInterface& outgoing, std::string& error);

} // namespace platform
