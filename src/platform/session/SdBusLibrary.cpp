/*
 * Looks up libsystemd's sd-bus functions once per process. Shared builds a single function-local
 * static library object, whose constructor hands FindAll to LoadFunctions to fill SdBusFunctions,
 * leaving m_error set when loading or any lookup fails.
 */
#include "platform/session/SdBusLibrary.h"

#include "platform/system/SharedLibrary.h"

namespace platform {
namespace {

bool FindAll(void* library, const char* name, SdBusFunctions& f, std::string& error) {
    // The && chain stops at the first function not found, so the pointers after it stay null and
    // are never looked up.
    return FindFunction(library, name, "sd_bus_open_system", f.openSystem, error) &&
           FindFunction(library, name, "sd_bus_match_signal", f.matchSignal, error) &&
           FindFunction(library, name, "sd_bus_call_method_async", f.callMethodAsync, error) &&
           FindFunction(library, name, "sd_bus_message_is_method_error", f.messageIsMethodError,
                        error) &&
           FindFunction(library, name, "sd_bus_message_read", f.messageRead, error) &&
           FindFunction(library, name, "sd_bus_process", f.process, error) &&
           FindFunction(library, name, "sd_bus_get_events", f.getEvents, error) &&
           FindFunction(library, name, "sd_bus_get_fd", f.getFd, error) &&
           FindFunction(library, name, "sd_bus_get_timeout", f.getTimeout, error) &&
           FindFunction(library, name, "sd_bus_slot_unref", f.slotUnref, error) &&
           FindFunction(library, name, "sd_bus_flush_close_unref", f.flushCloseUnref, error);
}

} // namespace

CSdBusLibrary::CSdBusLibrary(const char* name) {
    // Never closed once in use: a bus connection of the library may outlive its last user.
    LoadFunctions(name, "libsystemd", &FindAll, m_functions, m_error);
}

const CSdBusLibrary& CSdBusLibrary::Shared() {
    // Initialized on the first call only, so a process that never watches the bus never loads the
    // library.
    static const CSdBusLibrary library("libsystemd.so.0");
    return library;
}

} // namespace platform
