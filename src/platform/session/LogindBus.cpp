/*
 * Drives an sd-bus connection by hand. Everything queued is processed first, and only when nothing
 * is left does poll wait on the bus and the stop waker together, up to sd-bus's own deadline. Any
 * failing step counts as the bus lost.
 */
#include "platform/session/LogindBus.h"

#include "platform/session/SdBusLibrary.h"
#include "platform/system/StopWaker.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>

namespace platform {
namespace {

std::uint64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000U +
           static_cast<std::uint64_t>(now.tv_nsec) / 1'000U;
}

// How long poll() may sleep before sd-bus has a time-out of its own to handle.
int PollTimeout(sd_bus* bus) {
    std::uint64_t until = 0;
    // UINT64_MAX means no deadline, so poll waits without limit (-1).
    if (SdBus().getTimeout(bus, &until) < 0 || until == std::numeric_limits<std::uint64_t>::max()) {
        return -1;
    }
    const std::uint64_t now = MonotonicMicroseconds();
    // Rounded up so poll never wakes early: 1500 µs left gives (1500 + 999) / 1000 = 2 ms, and a
    // deadline already passed gives 0.
    const std::uint64_t left = until > now ? (until - now + 999U) / 1000U : 0U;
    return static_cast<int>(std::min<std::uint64_t>(left, std::numeric_limits<int>::max()));
}

} // namespace

bool DispatchUntilLost(sd_bus* bus, const CStopWaker& waker) {
    while (!waker.StopRequested()) {
        const int processed = SdBus().process(bus, nullptr);
        if (processed < 0) {
            return true;
        }
        if (processed > 0) {
            continue;
        }
        const int events = SdBus().getEvents(bus);
        if (events < 0) {
            return true;
        }
        // poll skips an entry with a negative descriptor, so a waker without one leaves only the
        // bus watched.
        pollfd watched[2] = {{SdBus().getFd(bus), static_cast<short>(events), 0},
                             {waker.Fd(), POLLIN, 0}};
        // Without a stop descriptor the token is looked at in short slices.
        const int timeout = waker.Fd() >= 0 ? PollTimeout(bus) : 20;
        if (poll(watched, 2, timeout) < 0 && errno != EINTR) {
            return true;
        }
    }
    return false;
}

} // namespace platform
