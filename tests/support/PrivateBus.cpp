/*
 * Runs a private dbus-daemon and fakes the parts of logind a test needs on it. CPrivateBus writes
 * a bus config that allows everything into the test folder and runs dbus-daemon on a unix socket
 * there. CSystemBusAddress points DBUS_SYSTEM_BUS_ADDRESS at that socket, which must be in place
 * before CFakeLogind or CFakeLogindShutdown open the system bus. CFakeLogindShutdown answers
 * Inhibit on its own jthread, which also emits queued PrepareForShutdown signals and watches the
 * pipe handed out as the delay lock.
 */
#include "tests/support/PrivateBus.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAddressVariable = "DBUS_SYSTEM_BUS_ADDRESS";
constexpr const char* kLogind = "org.freedesktop.login1";

bool EmitPrepareForSleep(sd_bus* bus, bool sleeping) {
    return sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                              "PrepareForSleep", "b", static_cast<int>(sleeping)) >= 0 &&
           sd_bus_flush(bus) >= 0;
}

} // namespace

CPrivateBus::CPrivateBus(const CTempFolder& folder, Kind kind)
    : m_folder(folder.Path()), m_socket(folder / "bus"),
      m_address("unix:path=" + m_socket.string()) {
    const std::string type = kind == Kind::System ? "system" : "session";
    m_config = folder.Write(
        "bus.conf", "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                    "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>" +
                        type + "</type><listen>" + m_address +
                        "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                        "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                        "<allow receive_sender=\"*\"/></policy></busconfig>\n");
    Spawn();
}

CPrivateBus::~CPrivateBus() {
    End();
}

bool CPrivateBus::Restart() {
    End();
    // A daemon that was killed may leave its socket behind.
    std::filesystem::remove(m_socket);
    Spawn();
    return IsUp();
}

void CPrivateBus::Spawn() {
    m_pid = SpawnProgram("/usr/bin/dbus-daemon",
                         {"--config-file=" + m_config.string(), "--nofork", "--nopidfile"},
                         {{}, m_folder / "bus.out", m_folder / "bus.err"});
    // Gives up after 10 s without a word, leaving IsUp false; up means only that the socket file
    // exists.
    WaitUntil([this] { return IsUp() || m_pid <= 0; }, 10s);
}

void CPrivateBus::End() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        WaitForProgram(m_pid);
        // Resetting m_pid makes a second End do nothing, as when Restart and then the destructor
        // both call it.
        m_pid = -1;
    }
}

bool CPrivateBus::IsUp() const {
    return m_pid > 0 && std::filesystem::exists(m_socket);
}

CSystemBusAddress::CSystemBusAddress(const std::string& address) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    if (const char* previous = std::getenv(kAddressVariable)) {
        m_previous = previous;
        m_had = true;
    }
    setenv(kAddressVariable, address.c_str(), 1); // NOLINT(concurrency-mt-unsafe)
}

CSystemBusAddress::~CSystemBusAddress() {
    if (m_had) {
        setenv(kAddressVariable, m_previous.c_str(), 1); // NOLINT(concurrency-mt-unsafe)
    } else {
        unsetenv(kAddressVariable); // NOLINT(concurrency-mt-unsafe)
    }
}

CFakeLogind::CFakeLogind() {
    // sd_bus_open_system follows DBUS_SYSTEM_BUS_ADDRESS, so this reaches the private bus only
    // while a CSystemBusAddress points there.
    m_ready = sd_bus_open_system(&m_bus) >= 0 && sd_bus_request_name(m_bus, kLogind, 0) >= 0;
}

CFakeLogind::~CFakeLogind() {
    sd_bus_flush_close_unref(m_bus);
}

bool CFakeLogind::PrepareForSleep(bool sleeping) {
    return m_ready && EmitPrepareForSleep(m_bus, sleeping);
}

namespace {

constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

int OnInhibit(sd_bus_message* message, void* self, sd_bus_error* /*error*/) {
    return static_cast<CFakeLogindShutdown*>(self)->Inhibit(message);
}

} // namespace

CFakeLogindShutdown::CFakeLogindShutdown(std::function<void()> released,
                                         std::function<void()> inhibited)
    : m_onReleased(std::move(released)), m_onInhibited(std::move(inhibited)) {
    // Static because sd-bus uses the table for as long as the object stays registered.
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ssss", "h", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("PrepareForShutdown", "b", 0), SD_BUS_VTABLE_END};
    m_ready = sd_bus_open_system(&m_bus) >= 0 &&
              sd_bus_add_object_vtable(m_bus, &m_slot, kLogindPath, kManager, vtable, this) >= 0 &&
              sd_bus_request_name(m_bus, kLogind, 0) >= 0;
    if (m_ready) {
        m_thread = std::jthread([this](const std::stop_token& stop) { Serve(stop); });
    }
}

CFakeLogindShutdown::~CFakeLogindShutdown() {
    // The thread is stopped and joined before the slot and bus are freed, since Serve and Inhibit
    // use them.
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    sd_bus_slot_unref(m_slot);
    sd_bus_flush_close_unref(m_bus);
    if (m_lockEnd >= 0) {
        close(m_lockEnd);
    }
}

int CFakeLogindShutdown::Inhibit(sd_bus_message* message) {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return -errno;
    }
    // A later Inhibit replaces the lock: the old read end is closed and m_released reset, so only
    // the newest lock is watched.
    if (m_lockEnd >= 0) {
        close(m_lockEnd);
    }
    m_lockEnd = ends[0];
    m_released = false;
    // The bus hands the caller its own copy; only the caller's keeps the lock.
    const int replied = sd_bus_reply_method_return(message, "h", ends[1]);
    close(ends[1]);
    ++m_inhibits;
    if (m_onInhibited) {
        m_onInhibited();
    }
    return replied;
}

void CFakeLogindShutdown::PrepareForShutdown(bool starting) {
    const std::lock_guard lock(m_asked);
    m_signals.push_back(starting);
}

void CFakeLogindShutdown::EmitAsked() {
    std::deque<bool> signals;
    {
        const std::lock_guard lock(m_asked);
        // Swapping keeps the mutex held only for the swap, not during the bus calls.
        signals.swap(m_signals);
    }
    for (const bool starting : signals) {
        sd_bus_emit_signal(m_bus, kLogindPath, kManager, "PrepareForShutdown", "b",
                           static_cast<int>(starting));
    }
    sd_bus_flush(m_bus);
}

void CFakeLogindShutdown::Serve(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        // A positive answer means a message was handled and more may wait, so the loop runs again
        // at once; while held nothing is processed, so calls stay queued in order.
        if (!m_held && sd_bus_process(m_bus, nullptr) > 0) {
            continue;
        }
        EmitAsked();
        WatchLock();
        if (m_held) {
            // What waits unread would wake sd_bus_wait at once.
            std::this_thread::sleep_for(10ms);
        } else {
            // Waits at most 10 ms, so a stop, a new PrepareForShutdown or a released lock is seen
            // within about that time.
            sd_bus_wait(m_bus, 10'000); // µs
        }
    }
}

void CFakeLogindShutdown::WatchLock() {
    if (m_lockEnd < 0 || m_released) {
        return;
    }
    pollfd lock{m_lockEnd, POLLIN, 0};
    // A zero timeout only looks; POLLHUP comes once no write end is open, and m_released keeps the
    // callback to one call per lock.
    if (poll(&lock, 1, 0) == 1 && (lock.revents & POLLHUP) != 0) {
        m_released = true;
        if (m_onReleased) {
            m_onReleased();
        }
    }
}

bool StrangerPrepareForSleep() {
    sd_bus* bus = nullptr;
    // A connection of its own never asked for logind's name, so the signal comes from a sender
    // other than the name's owner.
    const bool emitted = sd_bus_open_system(&bus) >= 0 && EmitPrepareForSleep(bus, false);
    sd_bus_flush_close_unref(bus);
    return emitted;
}

} // namespace testsupport
