#pragma once

#include <functional>
#include <stop_token>
#include <thread>

struct sd_bus;
struct sd_bus_slot;

namespace platform {

class CStopWaker;

// Tells when the machine has resumed from suspend, as systemd-logind announces it on the
// system bus (its PrepareForSleep signal with false). Without a system bus, or without
// logind on it, nothing is ever reported and nothing fails. When the bus goes away (it was
// restarted), the watch connects to it again, after 1 s, then doubling up to a minute.
class CResumeWatch {
public:
    // What became of the system bus once the watch had started.
    enum class Bus {
        Lost, // it went away: no resume is seen until it is back
        Back, // the watch is connected to it again
    };

    // resumed runs on the watch's own thread, once per resume; busChanged too, once when the
    // bus goes away and once when the watch is back on it.
    explicit CResumeWatch(std::function<void()> resumed, std::function<void(Bus)> busChanged = {});
    // Stops the watch.
    ~CResumeWatch();
    CResumeWatch(const CResumeWatch&) = delete;
    CResumeWatch& operator=(const CResumeWatch&) = delete;

    // Connects to the system bus ($DBUS_SYSTEM_BUS_ADDRESS, or the standard socket) and
    // listens on a thread of its own. False, with nothing running, when there is no bus or it
    // refuses the subscription. Call once, from the thread that calls Stop.
    bool Start();

    // Ends the listening promptly; once it has returned, resumed is not called any more.
    // Safe to call more than once, and without Start.
    void Stop();

    [[nodiscard]] bool IsRunning() const { return m_thread.joinable(); }

private:
    // Connects to the bus and subscribes; false, with nothing held, when either fails.
    bool Connect();
    void Listen(const std::stop_token& stop);
    // Connects again with a growing delay; false at a stop.
    bool Reconnect(const CStopWaker& waker);
    void Release();

    std::function<void()> m_resumed;
    std::function<void(Bus)> m_busChanged;
    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_slot = nullptr;
    std::jthread m_thread; // last: it ends before the bus goes
};

} // namespace platform
