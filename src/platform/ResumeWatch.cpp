/*
 * Watches the system bus for logind's PrepareForSleep signal and calls the resumed callback when
 * the signal's boolean is false. Start opens the bus and the signal match on the caller's thread,
 * then runs Listen on a jthread. From then until Stop has joined that thread, only Listen touches
 * m_bus and m_slot. Each time DispatchUntilLost returns true, Listen releases the connection,
 * reports Bus::Lost, reconnects with growing waits and reports Bus::Back. Stop asks the thread to
 * stop, joins it and only then releases the bus.
 */
#include "platform/ResumeWatch.h"

#include "platform/LogindBus.h"
#include "platform/StopWaker.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>

namespace platform {
namespace {

constexpr const char* kPrepareForSleep = "PrepareForSleep";

// The waits before each new connection to a bus that went away.
constexpr std::chrono::milliseconds kFirstRetry{1'000};
constexpr std::chrono::milliseconds kLongestRetry{60'000};

// userdata is the watch's callback.
int OnPrepareForSleep(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0) {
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
    // Refuses a second start while a thread runs or a bus is open. A failed first connect starts
    // no thread.
    if (m_thread.joinable() || m_bus != nullptr || !Connect()) {
        return false;
    }
    m_thread = std::jthread([this](const std::stop_token& stop) { Listen(stop); });
    return true;
}

bool CResumeWatch::Connect() {
    if (sd_bus_open_system(&m_bus) < 0 ||
        sd_bus_match_signal(m_bus, &m_slot, kLogindService, kLogindPath, kLogindManager,
                            kPrepareForSleep, &OnPrepareForSleep, &m_resumed) < 0) {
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
    // Both unref calls return null, so the fields are cleared and a second Release does nothing.
    m_slot = sd_bus_slot_unref(m_slot);
    m_bus = sd_bus_flush_close_unref(m_bus);
}

void CResumeWatch::Listen(const std::stop_token& stop) {
    const CStopWaker waker(stop);
    while (DispatchUntilLost(m_bus, waker)) {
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

bool CResumeWatch::Reconnect(const CStopWaker& waker) {
    // Waits 1 s, 2 s, 4 s and so on up to 32 s, then 60 s each time, since 64 s is capped. Only a
    // stop ends the loop, and then it returns false.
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
