#include "tests/support/StuckPipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {
namespace {

// Far longer than any program takes to refuse the FIFO on a loaded machine.
constexpr std::chrono::seconds kRescueAfter{20};
constexpr std::chrono::seconds kRescueAgainAfter{1};

} // namespace

CStuckPipe::CStuckPipe(const std::filesystem::path& path) : m_path(path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    m_watcher = std::thread([this] { Watch(); });
}

CStuckPipe::~CStuckPipe() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_watcher.join();
}

bool CStuckPipe::Rescued() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_rescued;
}

void CStuckPipe::Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // After the first rescue, a reader that comes back is let go soon.
    while (!m_changed.wait_for(lock, m_rescued ? kRescueAgainAfter : kRescueAfter,
                               [this] { return m_ending; })) {
        // Opening for reading and writing never waits, and counts as the writer a waiting
        // reader needs; closing it at once gives that reader an empty file.
        const int fd = open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
        }
        m_rescued = true;
    }
}

} // namespace testsupport
