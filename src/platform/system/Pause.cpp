/*
 * The system pause waits with no descriptor, so only the duration or a stop ends it.
 */
#include "platform/system/Pause.h"

namespace platform {
namespace {

class CClockPause final : public CPause {
public:
    bool Wait(std::chrono::milliseconds duration, const CStopWaker& waker) override {
        // Only Stopped answers false.
        return WaitReadable(-1, duration, waker) != WaitResult::Stopped;
    }
};

} // namespace

CPause& SystemPause() {
    static CClockPause pause;
    return pause;
}

} // namespace platform
