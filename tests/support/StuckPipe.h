#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace testsupport {

// A FIFO made at a path where a program expects a file. A reader that waits to open it
// would wait for ever; as a safety net, a reader still waiting after a generous bound is let
// go (the FIFO is opened and closed for writing once), so that a failing test ends, and
// Rescued() then tells that it had to be.
class CStuckPipe {
public:
    // Fails the test when the FIFO cannot be made.
    explicit CStuckPipe(const std::filesystem::path& path);
    ~CStuckPipe();
    CStuckPipe(const CStuckPipe&) = delete;
    CStuckPipe& operator=(const CStuckPipe&) = delete;

    // Whether a reader had to be let go so far.
    bool Rescued();

private:
    void Watch();

    std::filesystem::path m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ending = false;
    bool m_rescued = false;
    std::thread m_watcher;
};

} // namespace testsupport
