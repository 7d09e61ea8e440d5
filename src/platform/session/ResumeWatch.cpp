#include "platform/session/ResumeWatch.h"

#include "platform/session/SdBusLibrary.h"
#include "platform/system/StopWaker.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>

namespace platform {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kPrepareForSleep = "PrepareForSleep";

// The waits before each new connection to a bus that went away.
constexpr std::chrono::milliseconds kFirstRetry{1'000};
constexpr std::chrono::milliseconds kLongestRetry{60'000};

// Only called once the library is loaded.
const SdBusFunctions& SdBus() {
    return CSdBusLibrary::Shared().Functions();
}

std::uint64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000U +
           static_cast<std::uint64_t>(now.tv_nsec) / 1'000U;
}

// How long poll() may sleep before sd-bus has a time-out of its own to handle.
int PollTimeout(sd_bus* bus) {
    std::uint64_t until = 0;
    if (SdBus().getTimeout(bus, &until) < 0 || until == std::numeric_limits<std::uint64_t>::max()) {
        return -1;
    }
    const std::uint64_t now = MonotonicMicroseconds();
    const std::uint64_t left = until > now ? (until - now + 999U) / 1000U : 0U;
    return static_cast<int>(std::min<std::uint64_t>(left, std::numeric_limits<int>::max()));
}

// userdata is the watch's callback.
int OnPrepareForSleep(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    int sleeping = 0;
    if (SdBus().messageRead(message, "b", &sleeping) < 0) {
        return 0; // not the signal's form: nothing to tell
    }
    const auto& resumed = *static_cast<const std::function<void()>*>(userdata);
    if (sleeping == 0 && resumed) {
        resumed();
    }
    return 0;
}

} // namespace

CResumeWatch::CResumeWatch(std::function<void()> resumed, std::function<void(Bus)> busChanged)
    : m_resumed(std::move(resumed)), m_busChanged(std::move(busChanged)) {}

CResumeWatch::~CResumeWatch() {
    Stop();
}

bool CResumeWatch::Start() {
    if (m_thread.joinable() || m_bus != nullptr || !Connect()) {
        return false;
    }
    m_thread = std::jthread([this](const std::stop_token& stop) { Listen(stop); });
    return true;
}

bool CResumeWatch::Connect() {
    // Without libsystemd there is no bus to watch, as without a bus.
    if (!CSdBusLibrary::Shared().Loaded() || SdBus().openSystem(&m_bus) < 0 ||
        SdBus().matchSignal(m_bus, &m_slot, kLogind, kLogindPath, kManager, kPrepareForSleep,
                            &OnPrepareForSleep, &m_resumed) < 0) {
        Release();
        return false;
    }
    return true;
}

void CResumeWatch::Stop() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    Release();
}

void CResumeWatch::Release() {
    if (m_bus == nullptr) {
        return; // nothing held, and the library may not be loaded
    }
    m_slot = SdBus().slotUnref(m_slot);
    m_bus = SdBus().flushCloseUnref(m_bus);
}

void CResumeWatch::Listen(const std::stop_token& stop) {
    const CStopWaker waker(stop);
    while (ListenUntilLost(waker)) {
        Release();
        if (m_busChanged) {
            m_busChanged(Bus::Lost);
        }
        if (!Reconnect(waker)) {
            return;
        }
        if (m_busChanged) {
            m_busChanged(Bus::Back);
        }
    }
}

bool CResumeWatch::ListenUntilLost(const CStopWaker& waker) {
    while (!waker.StopRequested()) {
        const int processed = SdBus().process(m_bus, nullptr);
        if (processed < 0) {
            return true;
        }
        if (processed > 0) {
            continue;
        }
        const int events = SdBus().getEvents(m_bus);
        if (events < 0) {
            return true;
        }
        pollfd watched[2] = {{SdBus().getFd(m_bus), static_cast<short>(events), 0},
                             {waker.Fd(), POLLIN, 0}};
        // Without a stop descriptor the token is looked at in short slices.
        const int timeout = waker.Fd() >= 0 ? PollTimeout(m_bus) : 20;
        if (poll(watched, 2, timeout) < 0 && errno != EINTR) {
            return true;
        }
    }
    return false;
}

bool CResumeWatch::Reconnect(const CStopWaker& waker) {
    for (std::chrono::milliseconds delay = kFirstRetry;;
         delay = std::min(delay * 2, kLongestRetry)) {
        if (WaitReadable(-1, delay, waker) == WaitResult::Stopped) {
            return false;
        }
        if (Connect()) {
            return true;
        }
    }
}

} // namespace platform
