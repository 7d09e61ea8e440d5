#pragma once

struct sd_bus;

namespace platform {

class CStopWaker;

// systemd-logind's name, object and interface on the system bus.
inline constexpr const char* kLogindService = "org.freedesktop.login1";
inline constexpr const char* kLogindPath = "/org/freedesktop/login1";
inline constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

// Dispatches what arrives on bus, on the calling thread, until a stop is requested (false)
// or the bus goes away (true).
bool DispatchUntilLost(sd_bus* bus, const CStopWaker& waker);

} // namespace platform
