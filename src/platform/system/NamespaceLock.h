#pragma once

#include <string>
#include <string_view>

namespace platform {

// A lock held by one process of a network namespace at a time: a local socket bound to an
// abstract name, which the kernel keeps per network namespace and frees when the process
// ends, however it ends. No file is involved, so processes that see different file systems
// (a service with a read-only /run and a shell) still meet. One thread at a time may use
// an object.
class CNamespaceLock {
public:
    CNamespaceLock() = default;
    ~CNamespaceLock();
    CNamespaceLock(const CNamespaceLock&) = delete;
    CNamespaceLock& operator=(const CNamespaceLock&) = delete;

    // Takes the lock called name, held until the object goes. False when another process of
    // this network namespace holds it (held then reads true) or when it cannot be taken,
    // with a one-line English reason in error.
    bool Acquire(std::string_view name, bool& held, std::string& error);

private:
    int m_fd = -1;
};

} // namespace platform
