#pragma once

#include <sys/types.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace testsupport {

class CTempFolder;

// A bus daemon of the test's own on which anyone may own any name, so that a test can stand
// in for logind (a system bus) or for the desktop's services (a session bus).
class CPrivateBus {
public:
    enum class Kind { System, Session };

    // Starts dbus-daemon with its socket and files in folder; IsUp says whether it came up.
    explicit CPrivateBus(const CTempFolder& folder, Kind kind = Kind::System);
    ~CPrivateBus();
    CPrivateBus(const CPrivateBus&) = delete;
    CPrivateBus& operator=(const CPrivateBus&) = delete;

    bool IsUp() const;
    const std::string& Address() const { return m_address; }

    // Stops the daemon, as a restart of the system bus does, and starts a new one on the
    // same address; answers IsUp then.
    bool Restart();

private:
    void Spawn();
    void End();

    std::filesystem::path m_folder;
    std::filesystem::path m_config;
    std::filesystem::path m_socket;
    std::string m_address;
    pid_t m_pid = -1;
};

// Points $DBUS_SYSTEM_BUS_ADDRESS at address for the life of the object.
class CSystemBusAddress {
public:
    explicit CSystemBusAddress(const std::string& address);
    ~CSystemBusAddress();
    CSystemBusAddress(const CSystemBusAddress&) = delete;
    CSystemBusAddress& operator=(const CSystemBusAddress&) = delete;

private:
    std::string m_previous;
    bool m_had = false;
};

// A connection to the system bus ($DBUS_SYSTEM_BUS_ADDRESS) that owns logind's name and
// emits its signals.
class CFakeLogind {
public:
    // IsReady says whether the connection and the name were had.
    CFakeLogind();
    ~CFakeLogind();
    CFakeLogind(const CFakeLogind&) = delete;
    CFakeLogind& operator=(const CFakeLogind&) = delete;

    bool IsReady() const { return m_ready; }

    // Emits PrepareForSleep(sleeping) and flushes it; false when that fails.
    bool PrepareForSleep(bool sleeping);

private:
    sd_bus* m_bus = nullptr;
    bool m_ready = false;
};

// logind's shutdown side on the system bus ($DBUS_SYSTEM_BUS_ADDRESS), served on a thread
// of its own: Inhibit hands out the write end of a pipe as the delay lock, and the lock
// counts as released once every copy of that end is closed.
class CFakeLogindShutdown {
public:
    // released runs on the object's thread when the lock handed out is let go; inhibited
    // there too, after each lock handed out.
    explicit CFakeLogindShutdown(std::function<void()> released,
                                 std::function<void()> inhibited = {});
    ~CFakeLogindShutdown();
    CFakeLogindShutdown(const CFakeLogindShutdown&) = delete;
    CFakeLogindShutdown& operator=(const CFakeLogindShutdown&) = delete;

    bool IsReady() const { return m_ready; }
    int Inhibits() const { return m_inhibits.load(); }
    bool Released() const { return m_released.load(); }

    // Emits PrepareForShutdown(starting) from the object's thread, in the order asked; false
    // is a shutdown called off.
    void PrepareForShutdown(bool starting = true);
    // While held, calls are left unanswered in the order they came; signals still go out.
    void HoldAnswers(bool held) { m_held = held; }

    // Answers a call of Inhibit, on the object's thread.
    int Inhibit(sd_bus_message* message);

private:
    void Serve(const std::stop_token& stop);
    void WatchLock();
    void EmitAsked();

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_slot = nullptr;
    bool m_ready = false;
    std::function<void()> m_onReleased;
    std::function<void()> m_onInhibited;
    std::atomic<int> m_inhibits = 0;
    std::atomic<bool> m_released = false;
    std::atomic<bool> m_held = false;
    std::mutex m_asked;
    std::deque<bool> m_signals; // guarded by m_asked: PrepareForShutdown's, still to emit
    int m_lockEnd = -1;         // the read end of the lock's pipe; the thread's own
    std::jthread m_thread;
};

// Emits PrepareForSleep(false) as another sender than logind; false when that fails.
bool StrangerPrepareForSleep();

} // namespace testsupport
