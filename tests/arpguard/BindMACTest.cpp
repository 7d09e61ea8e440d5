/*
 * Exercises CBindMAC, which finds the default route in use, compares the gateway's live hardware
 * address with a local IP-MAC record or a downloaded list, and pins an agreeing address as a
 * permanent neighbour entry. A fixture wires each guard to fake network tables, a local cache in
 * the test's own temporary folder and a remote list on a loopback port. Helpers build routes,
 * write and read back the cache, and find pinned entries. Tests cover single Bind rounds, route
 * choice, failing steps, merging the list, the worker run between Start and Stop, and entries the
 * guard did not write itself.
 */
#include "arpguard/BindMAC.h"

#include "tests/arpguard/IPMACTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/fakes/FakeNetworkTables.h"
#include "tests/support/fakes/FixedMachineIdentity.h"

#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using arpguard::BindOutcome;
using arpguard::CBindMAC;
using arpguardtest::Eventually;
using arpguardtest::Ip;
using Operation = platform::CFakeNetworkTables::Operation;

// Every local cache in these tests, whether the guard's or a helper's, is built with this one
// identity, so each can read what another saved.
const platform::CFixedMachineIdentity kMachine("3d1219c7c4c5404aaa1f6d2a48adfda4");
// The same gateway address as bytes, for the fake tables, and as the cache's hex text; the
// agreeing cases depend on the two matching.
const std::vector<std::uint8_t> kGatewayMac{0x02, 0x00, 0x5e, 0x00, 0x53, 0x01};
constexpr const char* kGatewayMacText = "02005e005301";
constexpr int kInterface = 7;
// An hour outlasts any test, so a period set to it never elapses during one.
constexpr std::chrono::hours kNever{1};

platform::RouteEntry DefaultRoute(const char* gateway, std::uint32_t metric = 0,
                                  int interfaceIndex = kInterface) {
    platform::RouteEntry route;
    route.gateway = Ip(gateway);
    route.interfaceIndex = interfaceIndex;
    route.type = RTN_UNICAST;
    route.metric = metric;
    return route;
}

platform::RouteEntry SubnetRoute(const char* destination, std::uint8_t prefixLength) {
    platform::RouteEntry route;
    route.destination = Ip(destination);
    route.prefixLength = prefixLength;
    route.interfaceIndex = kInterface;
    route.type = RTN_UNICAST;
    return route;
}

// A loopback port that nothing listens on: the server's list cannot be had there.
std::uint16_t ClosedPort() {
    // Binding to port 0 makes the kernel pick a free port, getsockname reads it back, and closing
    // the socket leaves nothing listening there, so connecting is refused.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(fd);
    return ntohs(address.sin_port);
}

// A guard over fake tables with a gateway at 203.0.113.1 that answers, its local cache in
// a folder of the test's own, and a server list that cannot be had.
class BindMACTest : public testing::Test {
protected:
    // The subnet route puts the gateway on-link, and SetHost makes it answer resolution with
    // kGatewayMac.
    BindMACTest() {
        m_tables.SetRoutes({SubnetRoute("203.0.113.0", 24), DefaultRoute("203.0.113.1")});
        m_tables.SetHost(Ip("203.0.113.1"), kGatewayMac);
    }

    CBindMAC MakeGuard(arpguard::GuardPeriods periods = {}) {
        return MakeGuard(ClosedPort(), periods);
    }
    // Each call builds a fresh cache object over the same folder, so anything one guard passes to
    // another goes through the file.
    CBindMAC MakeGuard(std::uint16_t listPort, arpguard::GuardPeriods periods = {}) {
        return CBindMAC(m_tables, arpguard::CLocalIPMACCache(m_folder.Path(), kMachine),
                        arpguard::CRemoteIPMACCache("127.0.0.1", listPort), periods);
    }

    // Reads through a separate cache object, so the listing shows what was saved to disk rather
    // than what a guard holds in memory.
    std::string LocalListing() const {
        arpguard::CLocalIPMACCache cache(m_folder.Path(), kMachine);
        EXPECT_EQ(cache.Load(), 0);
        return arpguardtest::Listing(cache);
    }

    // A failing ASSERT returns from this helper only, skipping Save, and the test goes on to fail.
    void WriteLocalRecords(const std::vector<std::pair<const char*, const char*>>& pairs) {
        arpguard::CLocalIPMACCache cache(m_folder.Path(), kMachine);
        for (const auto& [ip, mac] : pairs) {
            ASSERT_EQ(cache.AddText(ip, mac), 0);
        }
        ASSERT_EQ(cache.Save(), 0);
    }
    void WriteLocalRecord(const char* ipText, const char* macText) {
        WriteLocalRecords({{ipText, macText}});
    }

    // The fake table's entry for address, if it holds a permanent one.
    std::optional<platform::NeighbourEntry> Pinned(const char* address) const {
        // An entry the kernel learned, in any state but permanent, does not count as pinned.
        for (const platform::NeighbourEntry& entry : m_tables.Neighbours()) {
            if (entry.address == Ip(address) && entry.state == NUD_PERMANENT) {
                return entry;
            }
        }
        return std::nullopt;
    }

    testsupport::CTempFolder m_folder;
    platform::CFakeNetworkTables m_tables;
};

TEST_F(BindMACTest, PinsTheLiveAddressWhenTheLocalRecordAgreesWithoutDownloading) {
    // With the record already agreeing, the guard neither downloads nor saves: the port is closed,
    // so a download would have ended in ListUnobtainable, and the file is compared byte for byte.
    WriteLocalRecord("cb007101", kGatewayMacText);
    const std::string before = testsupport::ReadBytes(m_folder / "imcache");
    CBindMAC guard = MakeGuard();
    EXPECT_EQ(guard.Bind(), arpguard::kBindDone);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::Bound);
    EXPECT_EQ(guard.LastRound().gateway, Ip("203.0.113.1"));
    EXPECT_EQ(guard.LastRound().interfaceIndex, kInterface);
    EXPECT_TRUE(guard.IsBound());
    const auto pinned = Pinned("203.0.113.1");
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->interfaceIndex, kInterface);
    // Only the first hardwareLength bytes of the address are compared.
    EXPECT_EQ(std::vector<std::uint8_t>(pinned->hardwareAddress.begin(),
                                        pinned->hardwareAddress.begin() + pinned->hardwareLength),
              kGatewayMac);
    EXPECT_EQ(testsupport::ReadBytes(m_folder / "imcache"), before);
}

struct NothingToBindCase {
    const char* name;
    std::vector<platform::RouteEntry> routes;
    BindOutcome outcome;
};

class NothingToBind : public BindMACTest, public testing::WithParamInterface<NothingToBindCase> {};

// A private gateway or a missing default route ends the round before resolving or writing; an
// empty folder listing shows that not even the cache file was created.
TEST_P(NothingToBind, AsksNothingAndWritesNothing) {
    m_tables.SetRoutes(GetParam().routes);
    CBindMAC guard = MakeGuard();
    EXPECT_EQ(guard.Bind(), arpguard::kBindDone);
    EXPECT_EQ(guard.LastRound().outcome, GetParam().outcome);
    EXPECT_FALSE(guard.IsBound());
    EXPECT_EQ(m_tables.Calls(Operation::Resolve), 0);
    EXPECT_EQ(m_tables.Calls(Operation::Add), 0);
    EXPECT_EQ(m_folder.Listing(), "");
}

// PrivateRouteInUse: the private route's metric of 50 beats the public route's 100, so the guard
// stops at the private gateway although a public default exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, NothingToBind,
    testing::Values(
        NothingToBindCase{"Private192", {DefaultRoute("192.168.1.1")}, BindOutcome::PrivateGateway},
        NothingToBindCase{"Private10", {DefaultRoute("10.0.0.1")}, BindOutcome::PrivateGateway},
        NothingToBindCase{"Private172", {DefaultRoute("172.20.0.1")}, BindOutcome::PrivateGateway},
        NothingToBindCase{
            "Private172Last", {DefaultRoute("172.31.255.1")}, BindOutcome::PrivateGateway},
        NothingToBindCase{"PrivateRouteInUse",
                          {DefaultRoute("203.0.113.1", 100), DefaultRoute("192.168.1.1", 50)},
                          BindOutcome::PrivateGateway},
        NothingToBindCase{"UnreachableRouteInUse",
                          {DefaultRoute("203.0.113.1", 100),
                           [] {
                               // With the lower metric this unreachable route is the one in use,
                               // and it has no gateway, so the round finds no default route.
                               platform::RouteEntry route = DefaultRoute("0.0.0.0", 50);
                               route.type = RTN_UNREACHABLE;
                               return route;
                           }()},
                          BindOutcome::NoDefaultRoute},
        NothingToBindCase{"NoRoutes", {}, BindOutcome::NoDefaultRoute},
        NothingToBindCase{"OnlySubnets",
                          {SubnetRoute("203.0.113.0", 24), SubnetRoute("0.0.0.0", 1)},
                          BindOutcome::NoDefaultRoute},
        NothingToBindCase{
            "DefaultWithoutNextHop", {DefaultRoute("0.0.0.0")}, BindOutcome::NoDefaultRoute}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BindMACTest, Address172Beyond31IsNotPrivate) {
    m_tables.SetRoutes({DefaultRoute("172.32.0.1")});
    CBindMAC guard = MakeGuard();
    EXPECT_EQ(guard.Bind(), arpguard::kBindResolveFailed);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::ResolveFailed);
    EXPECT_EQ(m_tables.Calls(Operation::Resolve), 1);
}

struct RouteCase {
    const char* name;
    std::vector<platform::RouteEntry> routes;
    const char* guarded;
};

class RouteInUse : public BindMACTest, public testing::WithParamInterface<RouteCase> {};

// The kernel lists default routes by metric and takes the first of the lowest.
TEST_P(RouteInUse, IsTheOneGuarded) {
    // Both gateways answer and both have agreeing records, so the choice of route alone decides
    // which is pinned; one Add shows that only one entry is written.
    m_tables.SetRoutes(GetParam().routes);
    m_tables.SetHost(Ip("198.51.100.1"), {0x02, 0, 0, 0, 0, 0x99});
    WriteLocalRecords({{"cb007101", kGatewayMacText}, {"c6336401", "020000000099"}});
    CBindMAC guard = MakeGuard();
    EXPECT_EQ(guard.Bind(), arpguard::kBindDone);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::Bound);
    EXPECT_EQ(guard.LastRound().gateway, Ip(GetParam().guarded));
    EXPECT_TRUE(Pinned(GetParam().guarded));
    EXPECT_EQ(m_tables.Calls(Operation::Add), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RouteInUse,
    testing::Values(
        RouteCase{"LowestMetricListedFirst",
                  {DefaultRoute("198.51.100.1", 50, 3), DefaultRoute("203.0.113.1", 100)},
                  "198.51.100.1"},
        RouteCase{"LowestMetricListedLast",
                  {DefaultRoute("198.51.100.1", 100, 3), DefaultRoute("203.0.113.1", 50)},
                  "203.0.113.1"},
        RouteCase{"FirstOfEqualMetrics",
                  {DefaultRoute("203.0.113.1", 100), DefaultRoute("198.51.100.1", 100, 3)},
                  "203.0.113.1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailedStepCase {
    const char* name;
    Operation failing;
    int status;
    BindOutcome outcome;
};

class FailedStep : public BindMACTest, public testing::WithParamInterface<FailedStepCase> {};

// The record agrees, so each failure comes from the forced step alone; every failure carries an
// error text and leaves nothing pinned.
TEST_P(FailedStep, EndsTheAttemptUnbound) {
    WriteLocalRecord("cb007101", kGatewayMacText);
    m_tables.SetFailing(GetParam().failing, true);
    CBindMAC guard = MakeGuard();
    EXPECT_EQ(guard.Bind(), GetParam().status);
    EXPECT_EQ(guard.LastRound().outcome, GetParam().outcome);
    EXPECT_NE(guard.LastRound().error, "");
    EXPECT_FALSE(guard.IsBound());
    EXPECT_FALSE(Pinned("203.0.113.1"));
}

// A failed write still returns kBindDone while the outcome says EntryNotWritten, unlike failures
// to read routes or to resolve, which have their own statuses.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedStep,
    testing::Values(FailedStepCase{"Routes", Operation::ReadRoutes, arpguard::kBindRoutesUnreadable,
                                   BindOutcome::RoutesUnreadable},
                    FailedStepCase{"Resolve", Operation::Resolve, arpguard::kBindResolveFailed,
                                   BindOutcome::ResolveFailed},
                    FailedStepCase{"Write", Operation::Add, arpguard::kBindDone,
                                   BindOutcome::EntryNotWritten}),
    [](const auto& info) { return std::string(info.param.name); });

// The local record decides: the list, which authenticates nothing, is not even asked.
TEST_F(BindMACTest, ADisagreeingRecordBindsNothingAndKeepsTheFileWithoutAsking) {
    // The record's last byte differs from the live address; the disagreement is reported as an
    // outcome with an empty error, and the file is left untouched.
    WriteLocalRecord("cb007101", "02005e005399");
    const std::string before = testsupport::ReadBytes(m_folder / "imcache");
    CBindMAC guard = MakeGuard();
    EXPECT_EQ(guard.Bind(), arpguard::kBindDone);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::RecordsDisagree);
    EXPECT_EQ(guard.LastRound().error, "");
    EXPECT_FALSE(guard.IsBound());
    EXPECT_FALSE(Pinned("203.0.113.1"));
    EXPECT_EQ(testsupport::ReadBytes(m_folder / "imcache"), before);
}

TEST_F(BindMACTest, NoRecordAndNoListBindsNothing) {
    // With no record and a closed port, the round ends in ListUnobtainable with a download error,
    // and no cache file is created.
    CBindMAC guard = MakeGuard();
    EXPECT_EQ(guard.Bind(), arpguard::kBindListFailed);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::ListUnobtainable);
    EXPECT_NE(guard.LastRound().error.find("could not be downloaded"), std::string::npos)
        << guard.LastRound().error;
    EXPECT_FALSE(guard.IsBound());
    EXPECT_EQ(m_folder.Listing(), "");
}

// --- With the server's list ------------------------------------------------------------------

struct ListCase {
    const char* name;
    const char* localMac; // the local record for the gateway; nothing when null
    std::string list;
    // The status Bind is expected to return.
    int status;
    BindOutcome outcome;
    const char* localAfter; // the local cache afterwards; null when the file stays as it was
};

class WithTheList : public BindMACTest, public testing::WithParamInterface<ListCase> {};

TEST_P(WithTheList, MergesTheListAndBindsOnlyWhatItVouchesFor) {
    // The site serves the case's list on loopback; with no record written, before holds whatever
    // ReadFile yields for the missing file.
    const arpguardtest::CListSite site;
    ASSERT_TRUE(site.Ok());
    site.SetList(GetParam().list);
    if (GetParam().localMac != nullptr) {
        WriteLocalRecord("cb007101", GetParam().localMac);
    }
    const std::string before = testsupport::ReadFile(m_folder / "imcache");
    CBindMAC guard = MakeGuard(site.Port());
    EXPECT_EQ(guard.Bind(), GetParam().status);
    EXPECT_EQ(guard.LastRound().outcome, GetParam().outcome) << guard.LastRound().error;
    // The flag and a pinned entry both appear only when the outcome is Bound.
    EXPECT_EQ(guard.IsBound(), GetParam().outcome == BindOutcome::Bound);
    EXPECT_EQ(Pinned("203.0.113.1").has_value(), GetParam().outcome == BindOutcome::Bound);
    if (GetParam().localAfter == nullptr) {
        EXPECT_EQ(testsupport::ReadFile(m_folder / "imcache"), before);
    } else {
        EXPECT_EQ(LocalListing(), GetParam().localAfter);
    }
}

// A pair for an address other than the gateway, to show the list is merged in full rather than
// just the gateway's pair.
const std::pair<std::string, std::string> kOtherPair{"0a010203", "001a2b3c4d5e"};

// TheRecordDisagreesAndTheListAgrees: the local record decides and the file stays as it was;
// TheListDisagrees: with no record, the list's disagreeing pair is still saved;
// TheListLacksItsSentinel: a list built without it counts as unobtainable.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithTheList,
    testing::Values(
        ListCase{"NoRecordAndTheListAgrees", nullptr,
                 arpguardtest::ListDocument({kOtherPair, {"cb007101", kGatewayMacText}}),
                 arpguard::kBindDone, BindOutcome::Bound,
                 "0a010203=001a2b3c4d5e c0000201=0000005e0001 cb007101=02005e005301"},
        ListCase{"TheRecordDisagreesAndTheListAgrees", "02005e005399",
                 arpguardtest::ListDocument({{"cb007101", kGatewayMacText}}), arpguard::kBindDone,
                 BindOutcome::RecordsDisagree, nullptr},
        ListCase{"TheListDisagrees", nullptr,
                 arpguardtest::ListDocument({kOtherPair, {"cb007101", "02005e005377"}}),
                 arpguard::kBindDone, BindOutcome::RecordsDisagree,
                 "0a010203=001a2b3c4d5e c0000201=0000005e0001 cb007101=02005e005377"},
        ListCase{"TheListDoesNotKnowTheGateway", nullptr, arpguardtest::ListDocument({kOtherPair}),
                 arpguard::kBindDone, BindOutcome::NoRecord, nullptr},
        ListCase{"TheListLacksItsSentinel", nullptr,
                 arpguardtest::ListDocument({{"cb007101", kGatewayMacText}}, false),
                 arpguard::kBindListFailed, BindOutcome::ListUnobtainable, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The local MAC for 0a010203 survives the list's different one, while 0a010204, absent locally, is
// added from the list.
TEST_F(BindMACTest, TheListAddsPairsButNeverReplacesOneOnRecord) {
    const arpguardtest::CListSite site;
    ASSERT_TRUE(site.Ok());
    site.SetList(arpguardtest::ListDocument({{"0a010203", "02005e0000ff"},
                                             {"0a010204", "02005e000004"},
                                             {"cb007101", kGatewayMacText}}));
    WriteLocalRecord("0a010203", "02005e000003");
    CBindMAC guard = MakeGuard(site.Port());
    EXPECT_EQ(guard.Bind(), arpguard::kBindDone);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::Bound);
    EXPECT_EQ(LocalListing(), "0a010203=02005e000003 0a010204=02005e000004 c0000201=0000005e0001 "
                              "cb007101=02005e005301");
}

// Pinning does not wait for the disk: the list's pair vouches from memory.
TEST_F(BindMACTest, PinsWhatTheListVouchesForWhenTheCacheCannotBeSaved) {
    // Saving fails because of the folder in the file's place, yet the outcome is Bound and only
    // the error text reports the failed save.
    const arpguardtest::CListSite site;
    ASSERT_TRUE(site.Ok());
    site.SetList(arpguardtest::ListDocument({{"cb007101", kGatewayMacText}}));
    // A folder in the file's place cannot be replaced by a file.
    std::filesystem::create_directories(m_folder / "imcache" / "inside");
    CBindMAC guard = MakeGuard(site.Port());
    ASSERT_EQ(guard.Bind(), arpguard::kBindDone);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::Bound);
    EXPECT_EQ(guard.LastRound().error, "the IP-MAC cache could not be saved");
    EXPECT_TRUE(Pinned("203.0.113.1"));
}

// Once on record, a pair changes only when the records start afresh without "imcache".
TEST_F(BindMACTest, ADisagreeingListStaysOnRecordUntilTheRecordsStartAfresh) {
    // First round: the list's wrong pair is stored and disagrees. Second round: the list now
    // agrees, but the stored pair is kept. After the file is removed, the next round downloads
    // again and binds.
    const arpguardtest::CListSite site;
    ASSERT_TRUE(site.Ok());
    site.SetList(arpguardtest::ListDocument({{"cb007101", "02005e005377"}}));
    CBindMAC guard = MakeGuard(site.Port());
    ASSERT_EQ(guard.Bind(), arpguard::kBindDone);
    ASSERT_EQ(guard.LastRound().outcome, BindOutcome::RecordsDisagree);
    site.SetList(arpguardtest::ListDocument({{"cb007101", kGatewayMacText}}));
    EXPECT_EQ(guard.Bind(), arpguard::kBindDone);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::RecordsDisagree);
    EXPECT_EQ(LocalListing(), "c0000201=0000005e0001 cb007101=02005e005377");
    std::filesystem::remove(m_folder / "imcache");
    EXPECT_EQ(guard.Bind(), arpguard::kBindDone);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::Bound);
}

TEST_F(BindMACTest, UnbindRemovesThePinnedEntryAndClearsTheFlag) {
    WriteLocalRecord("cb007101", kGatewayMacText);
    CBindMAC guard = MakeGuard();
    ASSERT_EQ(guard.Bind(), arpguard::kBindDone);
    ASSERT_TRUE(Pinned("203.0.113.1"));
    // Unbind removes the entry the guard pinned, leaving the fake table empty.
    guard.Unbind();
    EXPECT_FALSE(guard.IsBound());
    EXPECT_TRUE(m_tables.Neighbours().empty());
}

// --- The worker ------------------------------------------------------------------------------

// Collects the rounds that the worker reports.
class CRounds {
public:
    // The worker reports rounds from its own thread while the test reads them, so both sides take
    // the mutex; the lambda captures this, so calls go to this object.
    std::function<void(const arpguard::BindRound&)> Observer() {
        return [this](const arpguard::BindRound& round) {
            const std::lock_guard lock(m_mutex);
            m_outcomes.push_back(round.outcome);
        };
    }
    // Returns a copy taken under the lock, so callers inspect it without holding the mutex.
    std::vector<BindOutcome> Outcomes() const {
        const std::lock_guard lock(m_mutex);
        return m_outcomes;
    }
    std::size_t Count() const { return Outcomes().size(); }

private:
    mutable std::mutex m_mutex;
    std::vector<BindOutcome> m_outcomes;
};

TEST_F(BindMACTest, TheWorkerBindsAtOnceRebindsAMissingEntryAndStopRemovesIt) {
    WriteLocalRecord("cb007101", kGatewayMacText);
    // Only the first period is short, at 10 ms. A second Start while the worker runs returns -1.
    // At least two rounds with one Add shows that a round finding the pin still present does not
    // write again.
    CBindMAC guard = MakeGuard({std::chrono::milliseconds(10), kNever, kNever});
    CRounds rounds;
    guard.SetRoundObserver(rounds.Observer());
    ASSERT_EQ(guard.Start(), 0);
    EXPECT_EQ(guard.Start(), -1);
    ASSERT_TRUE(Eventually([&] { return guard.IsBound() && rounds.Count() >= 2; }));
    EXPECT_EQ(m_tables.Calls(Operation::Add), 1);

    // Someone else deletes the entry: the next check finds it missing and binds again.
    m_tables.RemoveNeighbour(Ip("203.0.113.1"));
    ASSERT_TRUE(
        Eventually([&] { return m_tables.Calls(Operation::Add) == 2 && Pinned("203.0.113.1"); }));

    // Stop returns 0, clears the flag and removes the pinned entry, and every reported round was
    // Bound.
    EXPECT_EQ(guard.Stop(), 0);
    EXPECT_FALSE(guard.IsBound());
    EXPECT_FALSE(Pinned("203.0.113.1"));
    for (const BindOutcome outcome : rounds.Outcomes()) {
        EXPECT_EQ(outcome, BindOutcome::Bound);
    }
}

TEST_F(BindMACTest, TheWorkerTriesAgainWhenAnAnswerChangedTheEntry) {
    WriteLocalRecord("cb007101", kGatewayMacText);
    CBindMAC guard = MakeGuard({std::chrono::milliseconds(10), kNever, kNever});
    CRounds rounds;
    guard.SetRoundObserver(rounds.Observer());
    ASSERT_EQ(guard.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return guard.IsBound(); }));
    // Another host's answer took the place of the pinned entry: the record disagrees with
    // it, so the new attempt pins nothing and leaves the entry to the kernel.
    platform::NeighbourEntry spoofed = *Pinned("203.0.113.1");
    // Changing the last byte and the state to reachable stands for another host's answer replacing
    // the pinned entry.
    spoofed.hardwareAddress[5] = 0x66;
    spoofed.state = NUD_REACHABLE;
    m_tables.PutNeighbour(spoofed);
    // The round is reported after the flag falls: wait for the report, not the flag alone.
    ASSERT_TRUE(Eventually([&] {
        const std::vector<BindOutcome> outcomes = rounds.Outcomes();
        // The second resolve shows the new round read the live address again; the outcome must be
        // checked too, because the flag falls before the round is reported.
        return m_tables.Calls(Operation::Resolve) == 2 && !guard.IsBound() && !outcomes.empty() &&
               outcomes.back() == BindOutcome::RecordsDisagree;
    }));
    guard.Stop();
    // The learned entry with byte 0x66 stays, and no second Add was made.
    EXPECT_EQ(m_tables.Calls(Operation::Add), 1);
    EXPECT_EQ(rounds.Outcomes().back(), BindOutcome::RecordsDisagree);
    EXPECT_EQ(m_tables.Neighbours().at(0).hardwareAddress[5], 0x66);
}

TEST_F(BindMACTest, TheWorkerPausesWhileTheNeighbourTableIsUnreadable) {
    WriteLocalRecord("cb007101", kGatewayMacText);
    // A 1 ms period so the worker reaches a failing read quickly.
    CBindMAC guard = MakeGuard({std::chrono::milliseconds(1), kNever, kNever});
    ASSERT_EQ(guard.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return guard.IsBound(); }));
    m_tables.SetFailing(Operation::ReadNeighbours, true);
    ASSERT_TRUE(Eventually([&] { return m_tables.Failures(Operation::ReadNeighbours) >= 1; }));
    // Stop comes during the pause before the next read: there was only the one, and then
    // Stop's own, which keeps the entry it cannot see.
    guard.Stop();
    EXPECT_EQ(m_tables.Failures(Operation::ReadNeighbours), 2);
    EXPECT_EQ(m_tables.Calls(Operation::Add), 1);
    // Neither the worker nor Stop could read the table, so the pinned entry stays and was written
    // once.
    EXPECT_TRUE(Pinned("203.0.113.1"));
}

TEST_F(BindMACTest, TheWorkerStartsOverWhenTheGatewayInUseChanges) {
    m_tables.SetHost(Ip("198.51.100.1"), {0x02, 0, 0, 0, 0, 0x99});
    WriteLocalRecords({{"cb007101", kGatewayMacText}, {"c6336401", "020000000099"}});
    CBindMAC guard = MakeGuard({std::chrono::milliseconds(10), kNever, kNever});
    ASSERT_EQ(guard.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return guard.IsBound(); }));
    m_tables.SetRoutes({DefaultRoute("203.0.113.1", 100), DefaultRoute("198.51.100.1", 50, 3)});
    EXPECT_TRUE(Eventually([&] { return Pinned("198.51.100.1") && !Pinned("203.0.113.1"); }));
    guard.Stop();
    EXPECT_FALSE(Pinned("198.51.100.1"));
}

TEST_F(BindMACTest, TheWorkerStartsOverWhenTheRecordIsRemoved) {
    WriteLocalRecord("cb007101", kGatewayMacText);
    CBindMAC guard = MakeGuard({std::chrono::milliseconds(10), kNever, kNever});
    CRounds rounds;
    guard.SetRoundObserver(rounds.Observer());
    ASSERT_EQ(guard.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return guard.IsBound(); }));
    // With the file gone and the port closed, the next round ends in ListUnobtainable, and after
    // Stop no pin remains.
    std::filesystem::remove(m_folder / "imcache");
    // The list cannot be had: nothing vouches for the entry any more.
    EXPECT_TRUE(Eventually([&] {
        const std::vector<BindOutcome> outcomes = rounds.Outcomes();
        return !outcomes.empty() && outcomes.back() == BindOutcome::ListUnobtainable;
    }));
    guard.Stop();
    EXPECT_FALSE(Pinned("203.0.113.1"));
}

// --- The entries the guard did not write -----------------------------------------------------

platform::NeighbourEntry PermanentEntry(const char* address, std::uint8_t last) {
    // Permanent entries that differ only in the last byte, so the tests can tell an
    // administrator's entry from the guard's.
    platform::NeighbourEntry entry;
    entry.address = Ip(address);
    entry.interfaceIndex = kInterface;
    entry.hardwareAddress = {0x02, 0x00, 0x5e, 0x00, 0x53, last};
    entry.hardwareLength = 6;
    entry.state = NUD_PERMANENT;
    return entry;
}

TEST_F(BindMACTest, AnAdministratorsPermanentEntryIsNeitherAskedAboutNorRemoved) {
    // A permanent entry already there counts as foreign: the guard does not resolve, Stop leaves
    // it exactly as it was, and no guardpin file is written.
    WriteLocalRecord("cb007101", kGatewayMacText);
    m_tables.PutNeighbour(PermanentEntry("203.0.113.1", 0x01));
    CBindMAC guard = MakeGuard();
    EXPECT_EQ(guard.Bind(), arpguard::kBindDone);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::ForeignEntry);
    EXPECT_EQ(m_tables.Calls(Operation::Resolve), 0);
    guard.Stop();
    EXPECT_EQ(m_tables.Neighbours(), std::vector{PermanentEntry("203.0.113.1", 0x01)});
    EXPECT_FALSE(std::filesystem::exists(m_folder / "guardpin"));
}

TEST_F(BindMACTest, AnEntryChangedByAnAdministratorAfterPinningStaysTheirs) {
    WriteLocalRecord("cb007101", kGatewayMacText);
    CBindMAC guard = MakeGuard();
    ASSERT_EQ(guard.Bind(), arpguard::kBindDone);
    ASSERT_TRUE(Pinned("203.0.113.1"));
    // Replacing the pin with a permanent entry of another MAC makes Unbind clear the flag but
    // leave the entry in place.
    m_tables.PutNeighbour(PermanentEntry("203.0.113.1", 0x42));
    guard.Unbind();
    EXPECT_FALSE(guard.IsBound());
    EXPECT_EQ(m_tables.Neighbours(), std::vector{PermanentEntry("203.0.113.1", 0x42)});
}

TEST_F(BindMACTest, TheEntryOfARunThatWasKilledIsRemovedEvenAfterAChangeOfGateway) {
    WriteLocalRecords({{"cb007101", kGatewayMacText}, {"c6336401", "020000000099"}});
    {
        // Destroying the guard without Stop leaves the pin and the guardpin file behind.
        CBindMAC killed = MakeGuard();
        ASSERT_EQ(killed.Bind(), arpguard::kBindDone);
        ASSERT_TRUE(Pinned("203.0.113.1"));
        // Gone without Stop, as a killed process goes.
    }
    ASSERT_TRUE(std::filesystem::exists(m_folder / "guardpin"));
    // The new guard finds a different gateway in use, yet still removes the pin that the guardpin
    // file names before pinning its own.
    m_tables.SetRoutes({DefaultRoute("198.51.100.1", 0, 3)});
    m_tables.SetHost(Ip("198.51.100.1"), {0x02, 0, 0, 0, 0, 0x99});
    CBindMAC guard = MakeGuard();
    EXPECT_EQ(guard.Bind(), arpguard::kBindDone);
    EXPECT_EQ(guard.LastRound().outcome, BindOutcome::Bound);
    EXPECT_FALSE(Pinned("203.0.113.1"));
    EXPECT_TRUE(Pinned("198.51.100.1"));
}

TEST_F(BindMACTest, StopEndsAWorkerThatWaitsToTryAgain) {
    m_tables.SetRoutes({DefaultRoute("192.168.1.1")});
    // Every period is an hour, so after its first round the worker waits; Stop must wake it. The
    // round stops at the private gateway, so nothing is pinned and Stop deletes nothing.
    CBindMAC guard = MakeGuard({kNever, kNever, kNever});
    CRounds rounds;
    guard.SetRoundObserver(rounds.Observer());
    ASSERT_EQ(guard.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return rounds.Count() == 1; }));
    EXPECT_EQ(guard.Stop(), 0);
    EXPECT_EQ(rounds.Outcomes(), std::vector<BindOutcome>{BindOutcome::PrivateGateway});
    EXPECT_EQ(m_tables.Calls(Operation::Delete), 0);
}

} // namespace
