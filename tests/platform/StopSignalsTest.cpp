#include "platform/system/StopSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

namespace {

using namespace std::chrono_literals;

class StopSignalsTest : public testing::TestWithParam<int> {};

// Each stop signal is taken by the wait instead of ending the process.
TEST_P(StopSignalsTest, WaitTakesTheSignal) {
    platform::CStopSignals signals;
    ASSERT_TRUE(signals.IsHeld());
    ASSERT_EQ(raise(GetParam()), 0);
    // The signal is pending already; the limit only guards against a wait that misses it.
    EXPECT_EQ(signals.WaitFor(20s), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalsTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST(StopSignalsTest, WaitForEndsWhenNoSignalComes) {
    platform::CStopSignals signals;
    EXPECT_EQ(signals.WaitFor(10ms), 0);
}

} // namespace
