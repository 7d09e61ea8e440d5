#pragma once

#include <systemd/sd-bus.h>

#include <string>

namespace platform {

// The sd-bus functions that the logind watches call, as pointers into the loaded library.
struct SdBusFunctions {
    decltype(&sd_bus_open_system) openSystem = nullptr;
    decltype(&sd_bus_match_signal) matchSignal = nullptr;
    decltype(&sd_bus_call_method_async) callMethodAsync = nullptr;
    decltype(&sd_bus_message_is_method_error) messageIsMethodError = nullptr;
    decltype(&sd_bus_message_read) messageRead = nullptr;
    decltype(&sd_bus_process) process = nullptr;
    decltype(&sd_bus_get_events) getEvents = nullptr;
    decltype(&sd_bus_get_fd) getFd = nullptr;
    decltype(&sd_bus_get_timeout) getTimeout = nullptr;
    decltype(&sd_bus_slot_unref) slotUnref = nullptr;
    decltype(&sd_bus_flush_close_unref) flushCloseUnref = nullptr;
};

// libsystemd loaded when the system bus is first needed rather than at start: only the
// long-running commands watch the bus, and libsystemd with the five libraries it brings
// costs every other run about a twentieth of a connect before anything runs.
class CSdBusLibrary {
public:
    // Loads the shared library called name (a soname such as "libsystemd.so.0") and looks up
    // every function of SdBusFunctions. Once loaded, the library stays for the rest of the
    // process.
    explicit CSdBusLibrary(const char* name);

    // The process's libsystemd.so.0, loaded by the first caller while later ones wait; safe
    // from any thread.
    static const CSdBusLibrary& Shared();

    // Whether the library and all its functions were found; if not, Error() says why in
    // one English line.
    [[nodiscard]] bool Loaded() const { return m_error.empty(); }
    [[nodiscard]] const std::string& Error() const { return m_error; }

    // Every pointer is set when Loaded(); none may be called otherwise.
    [[nodiscard]] const SdBusFunctions& Functions() const { return m_functions; }

private:
    SdBusFunctions m_functions;
    std::string m_error;
};

// The shared library's functions; only to be called once CSdBusLibrary::Shared() is Loaded().
inline const SdBusFunctions& SdBus() {
    return CSdBusLibrary::Shared().Functions();
}

} // namespace platform
