#pragma once

#include <chrono>
#include <csignal>
#include <stop_token>

namespace platform {

// Holds SIGINT, SIGTERM and SIGHUP back from the moment it is made, in the calling thread and in
// every thread that thread starts afterwards, so that Wait takes them instead of their
// default action ending the process midway. SIGHUP stops as SIGTERM does: a closed terminal
// or a dropped ssh session is the usual end of an interactive run. The signal mask is restored when
// it goes. Make it on the main thread before any other thread starts.
class CStopSignals {
public:
    CStopSignals();
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // Waits for SIGINT, SIGTERM or SIGHUP and answers which came; -1 when waiting failed.
    int Wait();

    // As Wait, but for limit at most; answers 0 when it passed first.
    int WaitFor(std::chrono::milliseconds limit);

    // As Wait, but answers 0 at once when cancel is asked to stop first; for a thread that
    // turns the signals into a stop request while another thread works.
    int Wait(const std::stop_token& cancel);

    // False when the signals could not be held back; the waits then fail at once.
    [[nodiscard]] bool IsHeld() const { return m_held; }

private:
    sigset_t m_signals{};
    sigset_t m_previous{};
    bool m_held = false;
    int m_fd = -1; // a signalfd of the held signals, for the waits that a cancel ends
};

} // namespace platform
