#include "platform/system/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform {
namespace {

// Short against a human's patience, long against a lock that is held for one save.
constexpr std::chrono::milliseconds kRetryPause{20};

// A symbolic link in the lock's place would have the file made wherever it points, and
// opening a pipe would wait for a writer.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

int OpenAnyLockFile(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0600);
    if (fd >= 0 || (errno != EACCES && errno != EROFS)) {
        return fd;
    }
    // A lock file that another user made, or one on a read-only disk, locks as well read-only.
    const int refused = errno;
    const int readOnly = open(path.c_str(), O_RDONLY | kOpenFlags);
    if (readOnly < 0) {
        errno = refused; // why it could not be made tells more than that it is missing
    }
    return readOnly;
}

// Only a regular file is taken as the lock.
int OpenLockFile(const std::filesystem::path& path) {
    const int fd = OpenAnyLockFile(path);
    if (fd < 0) {
        // ELOOP: O_NOFOLLOW met a symbolic link; EISDIR: a folder cannot be opened to write.
        if (errno == ELOOP || errno == EISDIR) {
            errno = EINVAL;
        }
        return fd;
    }
    struct stat status {};
    const bool examined = fstat(fd, &status) == 0;
    if (examined && S_ISREG(status.st_mode)) {
        return fd;
    }
    const int why = examined ? EINVAL : errno;
    close(fd);
    errno = why;
    return -1;
}

} // namespace

CFileLock::~CFileLock() {
    if (m_fd >= 0) {
        close(m_fd); // releases the lock
    }
}

bool CFileLock::Acquire(const std::filesystem::path& path, std::chrono::milliseconds wait) {
    if (m_fd >= 0) {
        return true;
    }
    const int fd = OpenLockFile(path);
    if (fd < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() >= deadline) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    m_fd = fd;
    return true;
}

} // namespace platform
