#include "platform/session/ShutdownInhibitor.h"

#include "platform/session/LogindBus.h"
#include "platform/session/SdBusLibrary.h"
#include "platform/system/StopWaker.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

int OnInhibitAnswer(sd_bus_message* answer, void* inhibitor, sd_bus_error* /*error*/) {
    static_cast<CShutdownInhibitor*>(inhibitor)->TakeAnswer(answer);
    return 0;
}

int OnPrepareForShutdown(sd_bus_message* signal, void* inhibitor, sd_bus_error* /*error*/) {
    static_cast<CShutdownInhibitor*>(inhibitor)->TakeSignal(signal);
    return 0;
}

// The lock that answer hands out, as a descriptor of our own; -1 for an error or another form.
int LockOf(sd_bus_message* answer) {
    int fd = -1;
    if (SdBus().messageIsMethodError(answer, nullptr) != 0 ||
        SdBus().messageRead(answer, "h", &fd) < 0) {
        return -1;
    }
    // The message closes its own copy when it goes.
    return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

} // namespace

CShutdownInhibitor::CShutdownInhibitor(std::function<void()> starting)
    : m_starting(std::move(starting)) {}

CShutdownInhibitor::~CShutdownInhibitor() {
    Stop();
}

bool CShutdownInhibitor::Start() {
    if (m_thread.joinable() || m_bus != nullptr || !Connect()) {
        return false;
    }
    m_thread = std::jthread([this](const std::stop_token& stop) { Listen(stop); });
    std::unique_lock lock(m_mutex);
    m_answerCame.wait_for(lock, kAnswerWait, [this] { return m_answered; });
    return true;
}

bool CShutdownInhibitor::Connect() {
    {
        const std::lock_guard lock(m_mutex);
        m_answered = false;
        m_shutdownBegun = false;
    }
    // Floating slots: they go with the bus, after the thread has ended. Without libsystemd
    // there is no logind to ask, as without a bus.
    if (!CSdBusLibrary::Shared().Loaded() || SdBus().openSystem(&m_bus) < 0 ||
        SdBus().matchSignal(m_bus, nullptr, kLogindService, kLogindPath, kLogindManager,
                            "PrepareForShutdown", &OnPrepareForShutdown, this) < 0 ||
        !AskForLock()) {
        CloseBus();
        return false;
    }
    return true;
}

bool CShutdownInhibitor::AskForLock() {
    return SdBus().callMethodAsync(m_bus, nullptr, kLogindService, kLogindPath, kLogindManager,
                                   "Inhibit", &OnInhibitAnswer, this, "ssss", "shutdown",
                                   "VORNClient", "Disconnecting from the campus network gateway",
                                   "delay") >= 0;
}

void CShutdownInhibitor::Stop() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    CloseBus();
    Release();
}

void CShutdownInhibitor::CloseBus() {
    if (m_bus != nullptr) {
        m_bus = SdBus().flushCloseUnref(m_bus);
    }
}

void CShutdownInhibitor::Release() {
    const std::lock_guard lock(m_mutex);
    HoldLocked(-1);
}

bool CShutdownInhibitor::HoldsLock() const {
    const std::lock_guard lock(m_mutex);
    return m_lock >= 0;
}

void CShutdownInhibitor::HoldLocked(int lock) {
    if (m_lock >= 0) {
        close(m_lock);
    }
    m_lock = lock;
}

void CShutdownInhibitor::Listen(const std::stop_token& stop) {
    const CStopWaker waker(stop);
    if (!DispatchUntilLost(m_bus, waker)) {
        return;
    }
    // No shutdown can be heard any more: a lock would only make logind wait for nothing.
    const std::lock_guard lock(m_mutex);
    HoldLocked(-1);
    m_answered = true;
    m_answerCame.notify_all();
}

void CShutdownInhibitor::TakeAnswer(sd_bus_message* answer) {
    const int fd = LockOf(answer);
    const std::lock_guard lock(m_mutex);
    if (fd >= 0 && m_shutdownBegun) {
        // Late for a shutdown that has begun: it would only hold that shutdown up.
        close(fd);
    } else if (fd >= 0) {
        HoldLocked(fd);
    }
    m_answered = true;
    m_answerCame.notify_all();
}

void CShutdownInhibitor::TakeSignal(sd_bus_message* signal) {
    int starting = 0;
    if (SdBus().messageRead(signal, "b", &starting) < 0) {
        return; // not the signal's form: nothing to tell
    }
    {
        const std::lock_guard lock(m_mutex);
        m_shutdownBegun = starting != 0;
    }
    if (starting == 0) {
        // The shutdown was called off: hold a lock for the next one.
        AskForLock();
    } else if (m_starting) {
        m_starting();
    }
}

} // namespace platform
