/*
 * Checks that CResumeWatch reports each wake-up that logind announces on the system bus, ignores
 * other signals, and notices when it loses and regains the bus. Each test starts a private bus
 * daemon in a temporary folder and holds a CSystemBusAddress for that bus for the whole test.
 * Callbacks arrive on the watch's own thread, so they only bump atomics. WaitForCount polls those
 * atomics with a time limit, so a missing callback shows up as a smaller count instead of a hang.
 * Start comes before any signal, and Stop may be called any number of times.
 */
#include "platform/session/ResumeWatch.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using testsupport::CSystemBusAddress;

TEST(ResumeWatchTest, WithoutASystemBusStartsNothingAndFailsNothing) {
    testsupport::CTempFolder folder;
    // The path names a socket in a fresh, empty folder, so no bus can be reached there.
    const CSystemBusAddress address("unix:path=" + (folder / "no-bus").string());
    std::atomic<int> resumes{0};
    platform::CResumeWatch watch([&resumes] { ++resumes; });
    EXPECT_FALSE(watch.Start());
    EXPECT_FALSE(watch.IsRunning());
    // Stop is called twice on purpose: a watch that never ran must take it, and so must a second
    // call.
    watch.Stop();
    watch.Stop();
    EXPECT_EQ(resumes, 0);
}

// Waits, bounded, until count reaches at least expected; answers it then.
int WaitForCount(const std::atomic<int>& count, int expected,
                 std::chrono::seconds bound = std::chrono::seconds(10)) {
    // The count is read again after the wait, so it may be above expected. The caller's EXPECT_EQ
    // then catches extra reports: for example, WaitForCount(resumes, 1) answering 2 means one
    // resume was counted twice.
    testsupport::WaitUntil([&] { return count >= expected; }, bound);
    return count;
}

TEST(ResumeWatchTest, ReportsEachResumeThatLogindAnnounces) {
    testsupport::CTempFolder folder;
    const testsupport::CPrivateBus daemon(folder);
    ASSERT_TRUE(daemon.IsUp()) << testsupport::ReadFile(folder / "bus.err");
    const CSystemBusAddress address(daemon.Address());
    testsupport::CFakeLogind logind;
    ASSERT_TRUE(logind.IsReady());

    std::atomic<int> resumes{0};
    platform::CResumeWatch watch([&resumes] { ++resumes; });
    ASSERT_TRUE(watch.Start());
    // Another sender's signal is no resume; going to sleep is none either.
    ASSERT_TRUE(testsupport::StrangerPrepareForSleep());
    ASSERT_TRUE(logind.PrepareForSleep(true));
    // Only the wake-up (false) counts. This is the first value that should move resumes from 0 to
    // 1.
    ASSERT_TRUE(logind.PrepareForSleep(false));
    EXPECT_EQ(WaitForCount(resumes, 1), 1);
    // A second wake-up with no sleep before it is still reported, so each announcement counts.
    ASSERT_TRUE(logind.PrepareForSleep(false));
    EXPECT_EQ(WaitForCount(resumes, 2), 2);

    watch.Stop();
    EXPECT_FALSE(watch.IsRunning());
}

TEST(ResumeWatchTest, ConnectsAgainWhenTheSystemBusRestarts) {
    testsupport::CTempFolder folder;
    testsupport::CPrivateBus daemon(folder);
    ASSERT_TRUE(daemon.IsUp()) << testsupport::ReadFile(folder / "bus.err");
    const CSystemBusAddress address(daemon.Address());

    std::atomic<int> resumes{0};
    std::atomic<int> lost{0};
    std::atomic<int> back{0};
    platform::CResumeWatch watch([&resumes] { ++resumes; },
                                 [&lost, &back](platform::CResumeWatch::Bus bus) {
                                     // Any value other than Lost counts as the bus coming back.
                                     ++(bus == platform::CResumeWatch::Bus::Lost ? lost : back);
                                 });
    ASSERT_TRUE(watch.Start());
    ASSERT_TRUE(daemon.Restart()) << testsupport::ReadFile(folder / "bus.err");
    // The first attempts may find no bus yet; the back-off is a few seconds by then.
    ASSERT_EQ(WaitForCount(back, 1, 60s), 1);
    // Checked only once back is 1, because the loss must be seen before the reconnection.
    EXPECT_EQ(lost, 1);

    // Created after the restart so it exists only on the new bus. A resume from it proves the
    // watch subscribed again after reconnecting.
    testsupport::CFakeLogind logind;
    ASSERT_TRUE(logind.IsReady());
    ASSERT_TRUE(logind.PrepareForSleep(false));
    EXPECT_EQ(WaitForCount(resumes, 1), 1);
    // Said once each, whatever the number of attempts.
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(back, 1);
    watch.Stop();
}

TEST(ResumeWatchTest, StopEndsTheWaitForAVanishedBus) {
    testsupport::CTempFolder folder;
    // Held in a unique_ptr so the daemon can be destroyed partway through the test.
    auto daemon = std::make_unique<testsupport::CPrivateBus>(folder);
    ASSERT_TRUE(daemon->IsUp());
    const CSystemBusAddress address(daemon->Address());
    std::atomic<int> lost{0};
    // No resume callback is given; only the loss of the bus is counted.
    platform::CResumeWatch watch({}, [&lost](platform::CResumeWatch::Bus bus) {
        lost += bus == platform::CResumeWatch::Bus::Lost ? 1 : 0;
    });
    ASSERT_TRUE(watch.Start());
    daemon.reset();
    ASSERT_EQ(WaitForCount(lost, 1), 1);
    const auto before = std::chrono::steady_clock::now();
    // At this point the watch is waiting between reconnection attempts, and Stop must cut that
    // wait short.
    watch.Stop();
    // Far under the minute that the back-off may wait by now.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    EXPECT_FALSE(watch.IsRunning());
}

} // namespace
