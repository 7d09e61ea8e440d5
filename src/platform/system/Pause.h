#pragma once

#include "platform/system/StopWaker.h"

#include <chrono>

namespace platform {

// Holds a thread for a time, or until a stop. Tests put in pauses that end on events
// instead of on the clock, so that their outcome does not hang on the machine's speed.
class CPause {
public:
    virtual ~CPause() = default;

    // Waits for duration; false when waker's token was asked to stop first. Any thread may
    // call it, several at once.
    virtual bool Wait(std::chrono::milliseconds duration, const CStopWaker& waker) = 0;
};

// The system's pause: the time passes on the monotonic clock.
CPause& SystemPause();

} // namespace platform
