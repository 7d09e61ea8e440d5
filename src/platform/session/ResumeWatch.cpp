/*
 * Start connects and subscribes on the caller's thread, then Listen dispatches on a jthread.
 * OnPrepareForSleep reads the signal's boolean and calls the resumed callback when it is false.
 * When dispatch reports the bus lost, Listen releases it, reports Lost, reconnects with a doubling
 * delay and reports Back, until a stop ends the wait. Stop joins the thread before Release, so the
 * slot and bus are never freed under a running dispatch.
 */
#include "platform/session/ResumeWatch.h"

#include "platform/session/LogindBus.h"
#include "platform/session/SdBusLibrary.h"
#include "platform/system/StopWaker.h"

#include <algorithm>
#include <chrono>

namespace platform {
namespace {

constexpr const char* kPrepareForSleep = "PrepareForSleep";

// The waits before each new connection to a bus that went away.
constexpr std::chrono::milliseconds kFirstRetry{1'000};
// Delays run 1, 2, 4, 8, 16 and 32 s, then 60 s for every later attempt.
constexpr std::chrono::milliseconds kLongestRetry{60'000};

// userdata is the watch's callback.
int OnPrepareForSleep(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    int sleeping = 0;
    if (SdBus().messageRead(message, "b", &sleeping) < 0) {
        return 0; // not the signal's form: nothing to tell
    }
    // userdata is &m_resumed, registered in Connect; Release unreferences the slot before the
    // watch goes.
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
    // Started only after Connect has succeeded, so Listen finds m_bus already set.
    m_thread = std::jthread([this](const std::stop_token& stop) { Listen(stop); });
    return true;
}

bool CResumeWatch::Connect() {
    // Without libsystemd there is no bus to watch, as without a bus.
    if (!CSdBusLibrary::Shared().Loaded() || SdBus().openSystem(&m_bus) < 0 ||
        SdBus().matchSignal(m_bus, &m_slot, kLogindService, kLogindPath, kLogindManager,
                            kPrepareForSleep, &OnPrepareForSleep, &m_resumed) < 0) {
        // Also undoes a bus that opened before the subscription failed.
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
    for (std::chrono::milliseconds delay = kFirstRetry;;
         delay = std::min(delay * 2, kLongestRetry)) {
        // A stop during the wait ends the retries with false.
        if (WaitReadable(-1, delay, waker) == WaitResult::Stopped) {
            return false;
        }
        if (Connect()) {
            return true;
        }
    }
}

} // namespace platform
