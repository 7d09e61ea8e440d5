#include "platform/session/ShutdownInhibitor.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::CShutdownInhibitor;
using testsupport::CSystemBusAddress;

// What the inhibitor and the stand-in logind told, from their threads, for the test to wait
// on: whether the lock was held at each shutdown told, and how many locks logind handed out
// and saw let go.
class CEvents {
public:
    void Started(bool held) {
        Record([&] { m_heldAtStart.push_back(held); });
    }
    void Inhibited() {
        Record([&] { ++m_inhibits; });
    }
    void Released() {
        Record([&] { ++m_releases; });
    }

    // Each waits, bounded, until its count is reached, and answers what there is then.
    std::vector<bool> WaitForStarts(std::size_t count) {
        return WaitFor([&] { return m_heldAtStart.size() >= count; }, m_heldAtStart);
    }
    int WaitForInhibits(int count) {
        return WaitFor([&] { return m_inhibits >= count; }, m_inhibits);
    }
    int WaitForReleases(int count) {
        return WaitFor([&] { return m_releases >= count; }, m_releases);
    }

private:
    template <typename Change>
    void Record(Change change) {
        const std::lock_guard lock(m_mutex);
        change();
        m_changed.notify_all();
    }
    template <typename Reached, typename Value>
    Value WaitFor(Reached reached, const Value& value) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 20s, reached);
        return value;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<bool> m_heldAtStart;
    int m_inhibits = 0;
    int m_releases = 0;
};

// A private system bus with a stand-in logind that reports to events.
struct Rig {
    Rig() : bus(std::make_unique<testsupport::CPrivateBus>(folder)), address(bus->Address()) {}

    testsupport::CTempFolder folder;
    std::unique_ptr<testsupport::CPrivateBus> bus;
    CSystemBusAddress address;
    CEvents events;
    testsupport::CFakeLogindShutdown logind{[this] { events.Released(); },
                                            [this] { events.Inhibited(); }};
    CShutdownInhibitor inhibitor{[this] { events.Started(inhibitor.HoldsLock()); }};
};

TEST(ShutdownInhibitorTest, WithoutASystemBusHoldsNothingAndFailsNothing) {
    testsupport::CTempFolder folder;
    const CSystemBusAddress address("unix:path=" + (folder / "no-bus").string());
    int starts = 0;
    CShutdownInhibitor inhibitor([&starts] { ++starts; });
    EXPECT_FALSE(inhibitor.Start());
    EXPECT_FALSE(inhibitor.IsRunning());
    EXPECT_FALSE(inhibitor.HoldsLock());
    inhibitor.Release();
    inhibitor.Stop();
    inhibitor.Stop();
    EXPECT_EQ(starts, 0);
}

TEST(ShutdownInhibitorTest, TellsTheShutdownWhileHoldingTheLockAndLetsGoWhenReleased) {
    Rig rig;
    ASSERT_TRUE(rig.bus->IsUp());
    ASSERT_TRUE(rig.logind.IsReady());
    ASSERT_TRUE(rig.inhibitor.Start());
    EXPECT_TRUE(rig.inhibitor.IsRunning());
    EXPECT_TRUE(rig.inhibitor.HoldsLock());
    EXPECT_EQ(rig.logind.Inhibits(), 1);

    rig.logind.PrepareForShutdown();
    EXPECT_EQ(rig.events.WaitForStarts(1), std::vector<bool>{true});
    // Told is not let go: the program sends what it must first.
    EXPECT_FALSE(rig.logind.Released());
    rig.inhibitor.Release();
    EXPECT_EQ(rig.events.WaitForReleases(1), 1);
    EXPECT_FALSE(rig.inhibitor.HoldsLock());
    EXPECT_EQ(rig.logind.Inhibits(), 1);
}

TEST(ShutdownInhibitorTest, AShutdownCalledOffTakesALockForTheNext) {
    Rig rig;
    ASSERT_TRUE(rig.bus->IsUp());
    ASSERT_TRUE(rig.logind.IsReady());
    ASSERT_TRUE(rig.inhibitor.Start());
    rig.logind.PrepareForShutdown();
    ASSERT_EQ(rig.events.WaitForStarts(1).size(), 1U);
    rig.inhibitor.Release();
    ASSERT_EQ(rig.events.WaitForReleases(1), 1);

    rig.logind.PrepareForShutdown(false);
    ASSERT_EQ(rig.events.WaitForInhibits(2), 2);
    rig.logind.PrepareForShutdown();
    EXPECT_EQ(rig.events.WaitForStarts(2), (std::vector<bool>{true, true}));
    // Stopping lets go of it as well.
    rig.inhibitor.Stop();
    EXPECT_EQ(rig.events.WaitForReleases(2), 2);
}

// logind answers only after Start has given up waiting: the lock is taken when it comes.
TEST(ShutdownInhibitorTest, ALateLockIsTakenWhenItComes) {
    Rig rig;
    ASSERT_TRUE(rig.bus->IsUp());
    ASSERT_TRUE(rig.logind.IsReady());
    rig.logind.HoldAnswers(true);
    ASSERT_TRUE(rig.inhibitor.Start());
    EXPECT_FALSE(rig.inhibitor.HoldsLock());
    rig.logind.HoldAnswers(false);
    ASSERT_EQ(rig.events.WaitForInhibits(1), 1);
    rig.logind.PrepareForShutdown();
    EXPECT_EQ(rig.events.WaitForStarts(1), std::vector<bool>{true});
}

// A lock that comes once the shutdown has begun would only hold it up.
TEST(ShutdownInhibitorTest, ALockThatComesOnceTheShutdownHasBegunIsLetGo) {
    Rig rig;
    ASSERT_TRUE(rig.bus->IsUp());
    ASSERT_TRUE(rig.logind.IsReady());
    rig.logind.HoldAnswers(true);
    ASSERT_TRUE(rig.inhibitor.Start());
    rig.logind.PrepareForShutdown();
    EXPECT_EQ(rig.events.WaitForStarts(1), std::vector<bool>{false});
    rig.logind.HoldAnswers(false);
    ASSERT_EQ(rig.events.WaitForInhibits(1), 1);
    EXPECT_EQ(rig.events.WaitForReleases(1), 1);
    EXPECT_FALSE(rig.inhibitor.HoldsLock());
}

TEST(ShutdownInhibitorTest, ALogindThatNeverAnswersHoldsUpNeitherStartNorStop) {
    testsupport::CTempFolder folder;
    const testsupport::CPrivateBus daemon(folder);
    ASSERT_TRUE(daemon.IsUp());
    const CSystemBusAddress address(daemon.Address());
    // Owns logind's name and reads nothing.
    const testsupport::CFakeLogind silent;
    ASSERT_TRUE(silent.IsReady());
    CShutdownInhibitor inhibitor([] {});
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(inhibitor.Start());
    EXPECT_FALSE(inhibitor.HoldsLock());
    inhibitor.Stop();
    // Far under the 25 s that a call waits for its answer by default.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 15s);
    EXPECT_FALSE(inhibitor.IsRunning());
}

TEST(ShutdownInhibitorTest, LetsGoOfTheLockWhenTheBusGoes) {
    Rig rig;
    ASSERT_TRUE(rig.bus->IsUp());
    ASSERT_TRUE(rig.logind.IsReady());
    ASSERT_TRUE(rig.inhibitor.Start());
    ASSERT_TRUE(rig.inhibitor.HoldsLock());
    rig.bus.reset();
    EXPECT_EQ(rig.events.WaitForReleases(1), 1);
    EXPECT_FALSE(rig.inhibitor.HoldsLock());
}

} // namespace
