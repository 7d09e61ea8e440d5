#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

struct sd_bus;
struct sd_bus_message;

namespace platform {

// Holds a delay inhibitor of systemd-logind for shutdowns while the system bus is there, and
// tells when a shutdown begins (logind's PrepareForShutdown signal with true), so that the
// program can send what must go out first and then let the shutdown go on. A shutdown that is
// called off (the signal with false) takes a new lock for the next one. Without a system bus,
// or without logind on it, nothing is held or told and nothing fails; a logind that does not
// answer holds up neither Start nor Stop.
class CShutdownInhibitor {
public:
    // How long Start waits for logind to hand out the lock; a later answer is taken when it
    // comes.
    static constexpr std::chrono::seconds kAnswerWait{2};

    // starting runs on the inhibitor's own thread, once per shutdown that begins, while the
    // lock is still held; without a lock it runs as well, only nothing waits for it.
    explicit CShutdownInhibitor(std::function<void()> starting);
    // Stops, and lets go of the lock.
    ~CShutdownInhibitor();
    CShutdownInhibitor(const CShutdownInhibitor&) = delete;
    CShutdownInhibitor& operator=(const CShutdownInhibitor&) = delete;

    // Connects to the system bus ($DBUS_SYSTEM_BUS_ADDRESS, or the standard socket), asks
    // logind for the lock and listens on a thread of its own; waits for the answer up to
    // kAnswerWait. False, with nothing running, when there is no bus or it refuses the
    // subscription. Call once, from the thread that calls Stop.
    bool Start();

    // Ends the listening promptly and lets go of the lock; once it has returned, starting is
    // not called any more. Safe to call more than once, and without Start.
    void Stop();

    // Lets go of the lock, so that a shutdown that waits on this program goes on; a shutdown
    // that is called off later takes a new one. Any thread.
    void Release();

    // Whether a lock is held now. Any thread.
    bool HoldsLock() const;

    bool IsRunning() const { return m_thread.joinable(); }

    // sd-bus's calls, on the inhibitor's thread: logind's answer to Inhibit, and its signal.
    void TakeAnswer(sd_bus_message* answer);
    void TakeSignal(sd_bus_message* signal);

private:
    // Connects to the bus, subscribes and asks for the lock; false, with nothing held, when
    // any of it fails.
    bool Connect();
    bool AskForLock();
    void Listen(const std::stop_token& stop);
    void CloseBus();
    // With m_mutex held: lock (or -1) becomes the one held.
    void HoldLocked(int lock);

    std::function<void()> m_starting;
    sd_bus* m_bus = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_answerCame;
    int m_lock = -1;              // guarded by m_mutex
    bool m_answered = false;      // guarded: logind answered the first Inhibit, or the bus went
    bool m_shutdownBegun = false; // guarded: between the signal's true and its false
    std::jthread m_thread;        // last: it ends before the bus goes
};

} // namespace platform
