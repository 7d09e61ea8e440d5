/*
 * Takes a lock by binding a Unix stream socket to an abstract name; the bound socket stays in m_fd
 * until the destructor closes it, which frees the name. Acquire on an object that already holds
 * the lock answers true at once.
 */
#include "platform/system/NamespaceLock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <system_error>

namespace platform {

CNamespaceLock::~CNamespaceLock() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool CNamespaceLock::Acquire(std::string_view name, bool& held, std::string& error) {
    held = false;
    if (m_fd >= 0) {
        return true;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays NUL: the name is abstract.
    if (name.empty() || name.size() >= sizeof address.sun_path) {
        error = "the lock's name does not fit a socket address";
        return false;
    }
    std::copy(name.begin(), name.end(), address.sun_path + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error =
            std::string("cannot open a local socket: ") + std::generic_category().message(errno);
        return false;
    }
    // Counts only the NUL and the name's bytes, not the rest of sun_path; an abstract name is
    // matched on exactly these bytes.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // Only EADDRINUSE means another socket holds the name; any other error leaves held false.
        held = errno == EADDRINUSE;
        error =
            held ? "another process holds the lock"
                 : std::string("cannot take the lock: ") + std::generic_category().message(errno);
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

} // namespace platform
