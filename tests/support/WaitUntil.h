#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Asks done every interval until it answers true or bound has passed, and answers its last
// answer. done is asked at once, and once more after the last pause, so a condition that
// came true during it still counts. The bound only keeps a broken program from hanging a
// test: give one that a slow machine stays far below.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound,
               std::chrono::milliseconds interval = std::chrono::milliseconds(10));

} // namespace testsupport
