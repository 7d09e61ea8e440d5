/*
 * Blocks SIGINT, SIGTERM and SIGHUP in the constructing thread and takes them synchronously
 * instead. Wait blocks in sigwait, WaitFor in sigtimedwait against a deadline, and the cancellable
 * Wait polls a signalfd together with a stop waker. The previous mask is saved and restored by the
 * destructor. When blocking fails, m_held stays false and every wait answers -1.
 */
#include "platform/system/StopSignals.h"

#include "platform/system/StopWaker.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace platform {

CStopSignals::CStopSignals() {
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    sigaddset(&m_signals, SIGHUP);
    // Blocking comes first: a signal that is not blocked runs its default action instead of
    // waiting for sigwait or the signalfd.
    m_held = pthread_sigmask(SIG_BLOCK, &m_signals, &m_previous) == 0;
    if (m_held) {
        m_fd = signalfd(-1, &m_signals, SFD_CLOEXEC | SFD_NONBLOCK);
    }
}

CStopSignals::~CStopSignals() {
    if (m_fd >= 0) {
        close(m_fd);
    }
    if (m_held) {
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
}

int CStopSignals::Wait() {
    int received = 0;
    if (!m_held || sigwait(&m_signals, &received) != 0) {
        return -1;
    }
    return received;
}

int CStopSignals::WaitFor(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    while (m_held) {
        // Recomputed on each pass so that an EINTR does not restart the full limit; a deadline
        // already past becomes zero. For 1500 ms left the timespec is 1 s and 500000000 ns.
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
        const timespec wait{static_cast<time_t>(seconds.count()),
                            static_cast<long>((left - seconds) / std::chrono::nanoseconds(1))};
        const int received = sigtimedwait(&m_signals, nullptr, &wait);
        if (received > 0) {
            return received;
        }
        // EAGAIN means the limit passed with no signal.
        if (errno == EAGAIN) {
            return 0;
        }
        if (errno != EINTR) {
            break;
        }
    }
    return -1;
}

int CStopSignals::Wait(const std::stop_token& cancel) {
    const CStopWaker waker(cancel);
    while (m_fd >= 0) {
        // The hour is only a slice: TimedOut loops back, so only a signal, a stop or a failure
        // ends this wait.
        switch (WaitReadable(m_fd, std::chrono::hours(1), waker)) {
        case WaitResult::Ready: {
            signalfd_siginfo received{};
            const ssize_t got = read(m_fd, &received, sizeof received);
            if (got == sizeof received) {
                return static_cast<int>(received.ssi_signo);
            }
            // Taken by another wait meanwhile: wait for the next.
            if (got >= 0 || (errno != EAGAIN && errno != EINTR)) {
                return -1;
            }
            // EAGAIN or EINTR goes back to waiting.
            break;
        }
        case WaitResult::TimedOut:
            break;
        case WaitResult::Stopped:
            return 0;
        case WaitResult::Failed:
            return -1;
        }
    }
    return -1;
}

} // namespace platform
