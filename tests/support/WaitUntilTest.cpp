/*
 * Checks how often WaitUntil asks: once when done already holds, once per pause until it holds,
 * and at least twice before it gives up.
 */
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using testsupport::WaitUntil;

TEST(WaitUntilTest, AConditionThatHoldsIsAskedOnce) {
    int asked = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            ++asked;
            return true;
        },
        0ms));
    EXPECT_EQ(asked, 1);
}

TEST(WaitUntilTest, AsksAgainUntilTheConditionHolds) {
    int asked = 0;
    // The fourth ask answers true long before the 60s bound, so asked stops at exactly 4.
    EXPECT_TRUE(WaitUntil([&] { return ++asked == 4; }, 60s, 1ms));
    EXPECT_EQ(asked, 4);
}

TEST(WaitUntilTest, AnswersFalseWhenTheBoundPassesFirst) {
    int asked = 0;
    EXPECT_FALSE(WaitUntil(
        [&] {
            ++asked;
            return false;
        },
        20ms, 1ms));
    // Asked at once and again after the last pause, past the bound.
    EXPECT_GE(asked, 2);
}

} // namespace
