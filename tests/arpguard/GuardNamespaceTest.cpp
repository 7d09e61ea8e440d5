// The guard end to end against the kernel's tables: a client namespace whose default route
// leads over a link to a gateway namespace, gatewayd serving the list from there on port 80,
// and where the defence is tried, an attacker namespace on the same link that forges ARP
// replies for the gateway and serves a forged list of its own.
#include "arpguard/BindMAC.h"
#include "platform/nettables/NetworkTables.h"
#include "tests/arpguard/IPMACTestSupport.h"
#include "tests/support/ArpSpoofer.h"
#include "tests/support/GatewayNetwork.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/fakes/FixedMachineIdentity.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using arpguard::BindOutcome;
using arpguard::CBindMAC;
using arpguardtest::CListSite;
using arpguardtest::Eventually;
using arpguardtest::ListDocument;
using testsupport::CGatewayNetwork;
using testsupport::GatewayLink;
using testsupport::ReadFile;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every local cache these tests open, whether written by the helpers below or loaded by the guard,
// is given this same identity and the test's folder.
const platform::CFixedMachineIdentity kMachine("3d1219c7c4c5404aaa1f6d2a48adfda4");
// The dotted and colon forms go to ip commands and appear in the kernel's answers. The plain hex
// "Text" forms are what the records and list documents hold.
constexpr const char* kGateway = "198.51.100.1"; // c6336401
constexpr const char* kGatewayIpText = "c6336401";
constexpr const char* kGatewayMac = "02:00:5e:00:53:01";
constexpr const char* kGatewayMacText = "02005e005301";
constexpr const char* kOtherGateway = "203.0.113.1"; // cb007101
constexpr const char* kOtherGatewayIpText = "cb007101";
constexpr const char* kOtherGatewayMac = "02:00:5e:00:53:02";
constexpr const char* kOtherGatewayMacText = "02005e005302";
// Only the spoofing namespace uses this MAC, so finding it in the client's entry for the gateway
// shows that forged replies took hold.
constexpr const char* kAttackerMac = "02:00:5e:00:53:66";
constexpr const char* kAttackerMacText = "02005e005366";
constexpr std::uint16_t kListPort = 80;
// An hour is far beyond any wait here, since Eventually gives up after 20 s, so a period set to it
// does not come round during a test; kQuick is well inside one wait.
constexpr std::chrono::hours kNever{1};
constexpr std::chrono::milliseconds kQuick{20};

// Counts the rounds that a worker reports and keeps the last outcome.
class CRoundCount {
public:
    // The observer holds this object's address, so the counter must outlive every worker that may
    // still call it. The outcome is stored before the count rises, so once Count() reaches n,
    // Last() holds round n's outcome or a later one.
    std::function<void(const arpguard::BindRound&)> Observer() {
        return [this](const arpguard::BindRound& round) {
            m_last = round.outcome;
            ++m_count;
        };
    }
    int Count() const { return m_count; }
    BindOutcome Last() const { return m_last; }

private:
    // Both fields are atomic because the worker's rounds write them while the test polls them
    // through Eventually.
    std::atomic<int> m_count{0};
    // Stopped is only the value before any round has been seen.
    std::atomic<BindOutcome> m_last{BindOutcome::Stopped};
};

class GuardInNamespaces : public testing::Test {
protected:
    void SetUp() override {
        if (std::string reason; !testsupport::CNetworkNamespace::CanCreate(reason)) {
            GTEST_SKIP() << reason;
        }
        // m_network is optional so nothing is built for a skipped test; the subclasses check
        // IsSkipped before touching it.
        m_network.emplace();
        ASSERT_TRUE(m_network->AddLink(kGateway, "198.51.100.2", kGatewayMac, m_link));
        ASSERT_TRUE(m_network->AddDefaultRoute(kGateway, 100));
    }

    // gatewayd in the gateway namespace, serving list at the gateway's address, port 80.
    void ServeList(const std::string& list) {
        // The site is constructed inside the gateway namespace so gatewayd starts there and can
        // bind the gateway's address; the guard reaches it over the link.
        m_network->Gateway().RunInside([&] { m_site.emplace(kGateway, kListPort); });
        // The list file is written only once gatewayd runs; the site's constructor writes none, so
        // until SetList there is nothing to serve.
        ASSERT_TRUE(m_site && m_site->Ok());
        m_site->SetList(list);
    }

    // A second gateway on a link of its own, without a route through it yet.
    void AddOtherGateway() {
        // The new link gets a client interface of its own, kept in m_otherLink for Pinned and the
        // ip commands.
        ASSERT_TRUE(
            m_network->AddLink(kOtherGateway, "203.0.113.2", kOtherGatewayMac, m_otherLink));
    }

    // The guard reads and writes records in the test's folder and asks the list from port 80 at
    // the gateway's address, whether or not ServeList started anything there. With nothing
    // listening, no list can be had.
    CBindMAC MakeGuard(platform::CNetworkTables& tables, arpguard::GuardPeriods periods = {}) {
        return CBindMAC(tables, arpguard::CLocalIPMACCache(m_folder.Path(), kMachine),
                        arpguard::CRemoteIPMACCache(kGateway, kListPort), periods);
    }

    // Writes through a cache object of its own and saves it, so the records are on disk before the
    // guard's cache loads them. AddText and Save must each answer 0.
    void WriteLocalRecords(const Pairs& pairs) const {
        arpguard::CLocalIPMACCache cache(m_folder.Path(), kMachine);
        for (const auto& [ip, mac] : pairs) {
            ASSERT_EQ(cache.AddText(ip, mac), 0);
        }
        ASSERT_EQ(cache.Save(), 0);
    }
    void WriteLocalRecord(const char* ipText, const char* macText) const {
        WriteLocalRecords({{ipText, macText}});
    }

    // Loads afresh from disk, so it shows what the guard saved rather than what it held. Pairs
    // come sorted by IP text.
    std::string LocalListing() const {
        arpguard::CLocalIPMACCache cache(m_folder.Path(), kMachine);
        EXPECT_EQ(cache.Load(), 0);
        return arpguardtest::Listing(cache);
    }

    // One Bind inside the client namespace; answers how it ended.
    arpguard::BindRound BindOnce() {
        // The guard and its tables are made inside the client namespace, so the routes and
        // neighbour entries it reads and changes are the client's. IsBound must be true exactly
        // when the outcome is Bound.
        arpguard::BindRound round;
        m_network->Client().RunInside([&] {
            platform::CSystemNetworkTables tables;
            CBindMAC guard = MakeGuard(tables);
            guard.Bind();
            round = guard.LastRound();
            EXPECT_EQ(guard.IsBound(), round.outcome == BindOutcome::Bound);
        });
        return round;
    }

    // Built to match the text ClientNeighbour gives for a permanent entry with this link's gateway
    // MAC. The tests compare it for equality, so an entry in another state or naming another MAC
    // fails.
    static std::string Pinned(const GatewayLink& link) {
        return link.gatewayAddress + " dev " + link.clientInterface + " lladdr " + link.gatewayMac +
               " PERMANENT";
    }
    // A substring test, so it is also true for an administrator's own permanent entry, whatever
    // MAC that entry names.
    bool IsPermanent(const std::string& address) const {
        return m_network->ClientNeighbour(address).find("PERMANENT") != std::string::npos;
    }

    // The gateway of the route the kernel takes to an address beyond every link.
    std::string GatewayInUse() const {
        std::string out;
        m_network->Client().Ip({"route", "get", "192.0.2.77"}, out);
        const std::string marker = " via ";
        const std::size_t at = out.find(marker);
        // Without a gateway the whole output comes back, so a comparison with an address fails and
        // shows what the kernel said.
        if (at == std::string::npos) {
            return out;
        }
        const std::size_t from = at + marker.size();
        // If no space follows, npos minus from still exceeds the rest, and substr takes all of it.
        return out.substr(from, out.find(' ', from) - from);
    }

    std::optional<CGatewayNetwork> m_network;
    // Filled by AddLink; these give the interface names and MAC that Pinned and the ip commands
    // use.
    GatewayLink m_link;
    GatewayLink m_otherLink;
    std::optional<CListSite> m_site; // after the network: it goes first
    // Holds the records file imcache and, for vornctl, its configuration and scratch folder.
    testsupport::CTempFolder m_folder;
};

TEST_F(GuardInNamespaces, PinsTheGatewayWhenTheLocalRecordAgreesWithoutDownloading) {
    // No list is served, so nothing listens on port 80, and a Bound outcome shows the agreeing
    // record sufficed. The byte comparison shows the records were not rewritten.
    WriteLocalRecord(kGatewayIpText, kGatewayMacText);
    const std::string before = ReadFile(m_folder / "imcache");
    const arpguard::BindRound round = BindOnce();
    EXPECT_EQ(round.outcome, BindOutcome::Bound) << round.error;
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));
    EXPECT_EQ(ReadFile(m_folder / "imcache"), before);
}

TEST_F(GuardInNamespaces, MergesAnAgreeingListWritesTheCacheAndPins) {
    ServeList(ListDocument({{"0a010203", "001a2b3c4d5e"}, {kGatewayIpText, kGatewayMacText}}));
    const arpguard::BindRound round = BindOnce();
    EXPECT_EQ(round.outcome, BindOutcome::Bound) << round.error;
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));
    // The listing has one pair more than the list's two. The extra pair comes in every document
    // ListDocument builds unless told otherwise, and it is saved with the rest.
    EXPECT_EQ(LocalListing(), "0a010203=001a2b3c4d5e c0000201=0000005e0001 c6336401=02005e005301");
}

TEST_F(GuardInNamespaces, ADisagreeingRecordIsKeptWhateverTheListSaysAndNothingIsPinned) {
    // The record names a MAC the gateway does not have, while the served list names the true one.
    // The record is neither replaced nor rewritten, and the learned entry stays unpinned.
    WriteLocalRecord(kGatewayIpText, "02005e005399");
    const std::string before = ReadFile(m_folder / "imcache");
    ServeList(ListDocument({{kGatewayIpText, kGatewayMacText}, {"0a010203", "001a2b3c4d5e"}}));
    const arpguard::BindRound round = BindOnce();
    EXPECT_EQ(round.outcome, BindOutcome::RecordsDisagree) << round.error;
    EXPECT_EQ(ReadFile(m_folder / "imcache"), before);
    EXPECT_FALSE(IsPermanent(kGateway));
}

TEST_F(GuardInNamespaces, NoUsableListPinsNothingAndKeepsTheCache) {
    WriteLocalRecord("0a010203", "001a2b3c4d5e");
    const std::string before = ReadFile(m_folder / "imcache");
    // Nothing listens on port 80 yet, so this first round fetches nothing.
    EXPECT_EQ(BindOnce().outcome, BindOutcome::ListUnobtainable);
    // Passing false leaves out the pair ListDocument otherwise puts first. Such a document is
    // refused just as no answer is.
    ServeList(ListDocument({{kGatewayIpText, kGatewayMacText}}, false));
    EXPECT_EQ(BindOnce().outcome, BindOutcome::ListUnobtainable);
    EXPECT_EQ(ReadFile(m_folder / "imcache"), before);
    EXPECT_FALSE(IsPermanent(kGateway));
}

// A cache near its limit once could not take a list beside it, and then nothing was pinned.
TEST_F(GuardInNamespaces, ACacheNearItsLimitMakesRoomForTheNewestListAndPins) {
    Pairs old;
    Pairs listed;
    // i stays below 650, so each format gives eight hex digits and fills ip[9] with its
    // terminator. For instance, i = 649 gives "0a000289" and "64400289"; the old and listed pairs
    // share no address.
    for (int i = 0; i < 650; ++i) {
        char ip[9];
        std::snprintf(ip, sizeof ip, "0a00%04x", i);
        old.emplace_back(ip, "02005e00aa01");
        std::snprintf(ip, sizeof ip, "6440%04x", i);
        listed.emplace_back(ip, "02005e00bb01");
    }
    WriteLocalRecords(old);
    // The gateway's pair comes last, after 650 others, so the list has 651 pairs and the document
    // carries one more.
    listed.emplace_back(kGatewayIpText, kGatewayMacText);
    ServeList(ListDocument(listed));
    const arpguard::BindRound round = BindOnce();
    EXPECT_EQ(round.outcome, BindOutcome::Bound) << round.error;
    EXPECT_EQ(round.error, "");
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));
    // The pairs the newest list no longer carries made room for it.
    arpguard::CLocalIPMACCache saved(m_folder.Path(), kMachine);
    saved.Load();
    EXPECT_EQ(saved.Size(), listed.size() + 1);
    EXPECT_TRUE(saved.Holds(arpguardtest::Ip("100.64.2.137")));
    EXPECT_FALSE(saved.Holds(arpguardtest::Ip("10.0.0.1")));
}

// name becomes the test's name. otherMetric is the metric of a second default route set beside the
// first at 100. guarded is the gateway the kernel should then use and the guard pin.
struct RouteCase {
    const char* name;
    int otherMetric;
    const char* guarded;
};

class RouteInUse : public GuardInNamespaces, public testing::WithParamInterface<RouteCase> {};

// The kernel lists default routes by metric: the route in use is not the last one listed.
TEST_P(RouteInUse, IsTheOneGuarded) {
    AddOtherGateway();
    ASSERT_TRUE(m_network->AddDefaultRoute(kOtherGateway, GetParam().otherMetric));
    // Both gateways have agreeing records, so either can be bound without a list.
    WriteLocalRecords(
        {{kGatewayIpText, kGatewayMacText}, {kOtherGatewayIpText, kOtherGatewayMacText}});
    // The kernel takes the route of lower metric: 50 makes the other gateway the one in use, while
    // 200 leaves the first. The ASSERT ends the case here if the kernel chose otherwise, before
    // the guard is judged.
    ASSERT_EQ(GatewayInUse(), GetParam().guarded);
    const arpguard::BindRound round = BindOnce();
    EXPECT_EQ(round.outcome, BindOutcome::Bound) << round.error;
    EXPECT_EQ(arpguard::DottedIP(round.gateway), GetParam().guarded);
    // Exactly one of the two gateways may end up permanent: the one in use.
    const bool other = std::string(GetParam().guarded) == kOtherGateway;
    EXPECT_EQ(IsPermanent(kOtherGateway), other);
    EXPECT_EQ(IsPermanent(kGateway), !other);
}

// Each instance is named by its case's name rather than an index.
INSTANTIATE_TEST_SUITE_P(Cases, RouteInUse,
                         testing::Values(RouteCase{"LowerMetricAddedLater", 50, kOtherGateway},
                                         RouteCase{"HigherMetricAddedLater", 200, kGateway}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuardInNamespaces, APrivateGatewayIsNeitherAskedNorLookedUp) {
    GatewayLink home;
    // A second link in a private range. Replacing the default route through it and deleting the
    // one through the public gateway leaves the private gateway as the default.
    ASSERT_TRUE(m_network->AddLink("192.168.77.1", "192.168.77.2", "02:00:5e:00:53:03", home));
    ASSERT_TRUE(m_network->Client().Ip({"route", "replace", "default", "via", "192.168.77.1"}));
    ASSERT_TRUE(m_network->Client().Ip({"route", "del", "default", "via", kGateway}));
    EXPECT_EQ(BindOnce().outcome, BindOutcome::PrivateGateway);
    // An empty neighbour entry shows the gateway was not looked up, and an empty folder shows no
    // records were written.
    EXPECT_EQ(m_network->ClientNeighbour("192.168.77.1"), "");
    EXPECT_EQ(m_folder.Listing(), "");
}

TEST_F(GuardInNamespaces, TheWorkerPinsAgainAfterADeletionAndStopRemovesTheEntry) {
    WriteLocalRecord(kGatewayIpText, kGatewayMacText);
    m_network->Client().RunInside([&] {
        platform::CSystemNetworkTables tables;
        // Only the first period is short here; the other two are an hour.
        CBindMAC guard = MakeGuard(tables, {kQuick, kNever, kNever});
        ASSERT_EQ(guard.Start(), 0);
        ASSERT_TRUE(Eventually([&] { return guard.IsBound(); }));
        EXPECT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));

        // After the entry is deleted, a later round must pin it again. The wait needs both IsBound
        // and the exact pinned text.
        ASSERT_TRUE(
            m_network->Client().Ip({"neigh", "del", kGateway, "dev", m_link.clientInterface}));
        ASSERT_TRUE(Eventually([&] {
            return guard.IsBound() && m_network->ClientNeighbour(kGateway) == Pinned(m_link);
        }));

        // Stop removes the entry the guard made and leaves no guardpin file in the folder.
        EXPECT_EQ(guard.Stop(), 0);
        EXPECT_FALSE(guard.IsBound());
        EXPECT_EQ(m_network->ClientNeighbour(kGateway), "");
        EXPECT_FALSE(std::filesystem::exists(m_folder / "guardpin"));
    });
}

TEST_F(GuardInNamespaces, TheWorkerFollowsAChangeOfDefaultGatewayWithinARound) {
    AddOtherGateway();
    WriteLocalRecords(
        {{kGatewayIpText, kGatewayMacText}, {kOtherGatewayIpText, kOtherGatewayMacText}});
    m_network->Client().RunInside([&] {
        platform::CSystemNetworkTables tables;
        CBindMAC guard = MakeGuard(tables, {kQuick, kQuick, kNever});
        ASSERT_EQ(guard.Start(), 0);
        ASSERT_TRUE(Eventually([&] { return guard.IsBound(); }));
        ASSERT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));

        // Replacing the metric-100 default route moves it to the other gateway. Within the wait,
        // the worker must pin that gateway with its own link's MAC and drop the permanent entry
        // for the first.
        ASSERT_TRUE(m_network->Client().Ip(
            {"route", "replace", "default", "via", kOtherGateway, "metric", "100"}));
        EXPECT_TRUE(Eventually([&] {
            return m_network->ClientNeighbour(kOtherGateway) == Pinned(m_otherLink) &&
                   !IsPermanent(kGateway);
        })) << m_network->ClientNeighbour(kGateway);
        guard.Stop();
        // Stop removes the pin on the gateway now in use.
        EXPECT_FALSE(IsPermanent(kOtherGateway));
    });
}

// After a change of router the administrator starts the records afresh: the guard notices
// within a round, and pins the new hardware address that the list names.
TEST_F(GuardInNamespaces, TheWorkerFollowsANewHardwareAddressOnceTheRecordsStartAfresh) {
    constexpr const char* kNewMac = "02:00:5e:00:53:11";
    WriteLocalRecord(kGatewayIpText, kGatewayMacText);
    ServeList(ListDocument({{kGatewayIpText, "02005e005311"}}));
    m_network->Client().RunInside([&] {
        platform::CSystemNetworkTables tables;
        CBindMAC guard = MakeGuard(tables, {kQuick, kQuick, kNever});
        ASSERT_EQ(guard.Start(), 0);
        ASSERT_TRUE(Eventually([&] { return guard.IsBound(); }));
        ASSERT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));

        // The gateway's interface takes a new MAC and the records file is deleted. The next round
        // therefore has no record to hold to, and the served list already names the new MAC.
        ASSERT_TRUE(
            m_network->Gateway().Ip({"link", "set", m_link.gatewayInterface, "address", kNewMac}));
        std::filesystem::remove(m_folder / "imcache");
        GatewayLink renewed = m_link;
        renewed.gatewayMac = kNewMac;
        EXPECT_TRUE(Eventually([&] {
            return guard.IsBound() && m_network->ClientNeighbour(kGateway) == Pinned(renewed);
        })) << m_network->ClientNeighbour(kGateway);
        guard.Stop();
    });
    // The records saved afresh hold the new MAC together with the pair the default document adds.
    EXPECT_EQ(LocalListing(), "c0000201=0000005e0001 c6336401=02005e005311");
}

TEST_F(GuardInNamespaces, LeavesAnAdministratorsPermanentEntryAlone) {
    // The administrator's entry need not agree with the records: it is theirs.
    ASSERT_TRUE(m_network->Client().Ip({"neigh", "replace", kGateway, "lladdr", "02:00:5e:00:53:99",
                                        "nud", "permanent", "dev", m_link.clientInterface}));
    // The entry's text is kept so it can be compared after the one-shot bind and again after the
    // worker stops; neither may alter or remove it.
    const std::string theirs = m_network->ClientNeighbour(kGateway);
    WriteLocalRecord(kGatewayIpText, kGatewayMacText);
    EXPECT_EQ(BindOnce().outcome, BindOutcome::ForeignEntry);
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), theirs);
    m_network->Client().RunInside([&] {
        platform::CSystemNetworkTables tables;
        CBindMAC guard = MakeGuard(tables, {kQuick, kQuick, kNever});
        CRoundCount rounds;
        guard.SetRoundObserver(rounds.Observer());
        ASSERT_EQ(guard.Start(), 0);
        // Three rounds show the worker keeps running and keeps refusing. Stop still answers 0, and
        // the entry outlives it.
        ASSERT_TRUE(Eventually([&] { return rounds.Count() >= 3; }));
        EXPECT_EQ(rounds.Last(), BindOutcome::ForeignEntry);
        EXPECT_EQ(guard.Stop(), 0);
    });
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), theirs);
}

// --- With an attacker on the link ----------------------------------------------------------

// An attacker joins the gateway's link: it holds the gateway's address too (so its kernel
// answers requests for it and takes the client's connections to it), serves a forged list,
// correctly scrambled and naming its own hardware address, on port 80, and forges ARP
// replies for the gateway. The local records name the true gateway.
class GuardUnderAttack : public GuardInNamespaces {
protected:
    // When the base SetUp skips, m_network is never built. A fatal assertion in it ends only that
    // function, so this check stops before anything is built on a missing network.
    void SetUp() override {
        GuardInNamespaces::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The true list is served first, from the gateway namespace; the third namespace then
        // joins the same link with its own MAC.
        ServeList(ListDocument({{kGatewayIpText, kGatewayMacText}}));
        m_attacker.emplace("attacker");
        m_attackerInterface = m_network->Join(m_link, *m_attacker, kAttackerMac);
        ASSERT_NE(m_attackerInterface, "");
        // Loopback is raised and the gateway's address added on the joined interface, so that
        // namespace's kernel answers for the address and its own gatewayd can bind it.
        ASSERT_TRUE(m_attacker->Ip({"link", "set", "lo", "up"}));
        ASSERT_TRUE(m_attacker->Ip(
            {"addr", "add", std::string(kGateway) + "/24", "dev", m_attackerInterface}));
        // The forged site runs inside the third namespace, on the same address and port as the
        // true one, and names the forged MAC for the gateway.
        m_attacker->RunInside([&] { m_forged.emplace(kGateway, kListPort); });
        ASSERT_TRUE(m_forged && m_forged->Ok());
        m_forged->SetList(ListDocument({{kGatewayIpText, kAttackerMacText}}));
        // The spoofer sends replies from the joined interface that claim the gateway's address for
        // the forged MAC, aimed at the client interface's MAC.
        m_spoofer.emplace(*m_attacker, m_attackerInterface, kAttackerMac, kGateway,
                          m_network->ClientMac(m_link.clientInterface));
        WriteLocalRecord(kGatewayIpText, kGatewayMacText);
        // The records' bytes are kept so ExpectNotTaken can show they were never rewritten.
        m_records = ReadFile(m_folder / "imcache");
    }

    // The forged replies take the client's learned entry for the gateway.
    void Poison() {
        // A learned entry with the true MAC is put in place first, so the forged replies have an
        // entry to take over. The wait ends once the client's entry names the forged MAC.
        ASSERT_TRUE(m_network->Client().Ip({"neigh", "replace", kGateway, "lladdr", kGatewayMac,
                                            "nud", "reachable", "dev", m_link.clientInterface}));
        ASSERT_TRUE(m_spoofer->Start());
        ASSERT_TRUE(Eventually([&] {
            return m_network->ClientNeighbour(kGateway).find(kAttackerMac) != std::string::npos;
        }));
    }

    // The attacker is neither pinned nor written into the records.
    void ExpectNotTaken() const {
        const std::string entry = m_network->ClientNeighbour(kGateway);
        // A learned entry naming the forged MAC is allowed; only a permanent one naming it fails.
        EXPECT_FALSE(entry.find(kAttackerMac) != std::string::npos && IsPermanent(kGateway))
            << entry;
        EXPECT_EQ(ReadFile(m_folder / "imcache"), m_records);
    }

    std::optional<testsupport::CNetworkNamespace> m_attacker;
    std::string m_attackerInterface;
    std::optional<CListSite> m_forged;
    std::optional<testsupport::CArpSpoofer> m_spoofer; // last: it goes first
    std::string m_records;
};

TEST_F(GuardUnderAttack, AnAttackerWhoCameFirstIsNeitherPinnedNorRecorded) {
    // The entry already names the forged MAC while the record names the true one, so the guard
    // refuses and pins nothing.
    Poison();
    const arpguard::BindRound round = BindOnce();
    EXPECT_EQ(round.outcome, BindOutcome::RecordsDisagree) << round.error;
    EXPECT_FALSE(IsPermanent(kGateway));
    ExpectNotTaken();
}

TEST_F(GuardUnderAttack, OnceTheAttackerLeavesTheWorkerPinsTheTrueGateway) {
    // Learned entries age within a second here, as they would within a minute elsewhere.
    ASSERT_TRUE(m_network->Client().Ip({"ntable", "change", "name", "arp_cache", "dev",
                                        m_link.clientInterface, "base_reachable", "500"}));
    // A base_reachable of 500 ms makes learned entries stale soon after forged replies stop. The
    // next address request is then answered only by the true gateway.
    Poison();
    m_network->Client().RunInside([&] {
        platform::CSystemNetworkTables tables;
        CBindMAC guard = MakeGuard(tables, {kQuick, kQuick, kNever});
        CRoundCount rounds;
        guard.SetRoundObserver(rounds.Observer());
        ASSERT_EQ(guard.Start(), 0);
        // The first round must disagree and take nothing while the spoofer still runs.
        ASSERT_TRUE(Eventually([&] { return rounds.Count() >= 1; }));
        EXPECT_EQ(rounds.Last(), BindOutcome::RecordsDisagree);
        ExpectNotTaken();

        // With the spoofer stopped and the joined interface down, only the true gateway answers,
        // and the worker must bind and pin its MAC.
        m_spoofer->Stop();
        ASSERT_TRUE(m_attacker->Ip({"link", "set", m_attackerInterface, "down"}));
        EXPECT_TRUE(Eventually([&] { return guard.IsBound(); }))
            << m_network->ClientNeighbour(kGateway);
        EXPECT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));
        guard.Stop();
    });
    ExpectNotTaken();
}

TEST_F(GuardUnderAttack, AGuardThatCameFirstHoldsAndAStartAfterItPinsNoAttacker) {
    m_network->Client().RunInside([&] {
        platform::CSystemNetworkTables tables;
        CBindMAC guard = MakeGuard(tables, {kQuick, kQuick, kNever});
        CRoundCount rounds;
        guard.SetRoundObserver(rounds.Observer());
        ASSERT_EQ(guard.Start(), 0);
        // The guard pins before the spoofer starts. After at least 50 forged replies and five more
        // rounds, the permanent entry must still be the true one.
        ASSERT_TRUE(Eventually([&] { return guard.IsBound(); }));
        ASSERT_TRUE(m_spoofer->Start());
        const int before = rounds.Count();
        ASSERT_TRUE(
            Eventually([&] { return m_spoofer->Sent() >= 50 && rounds.Count() >= before + 5; }));
        EXPECT_TRUE(guard.IsBound());
        EXPECT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));
        guard.Stop();
    });
    // Stop removed the pin, so each BindOnce below learns the gateway's MAC afresh while forged
    // replies keep coming. Bound means the true answer came first, RecordsDisagree that the forged
    // one did; either way, nothing forged is kept.
    ExpectNotTaken();
    // Started again with the attacker on the link: whichever answer comes first, the
    // attacker's is refused.
    for (int start = 0; start < 3; ++start) {
        const arpguard::BindRound round = BindOnce();
        EXPECT_TRUE(round.outcome == BindOutcome::Bound ||
                    round.outcome == BindOutcome::RecordsDisagree)
            << static_cast<int>(round.outcome) << " " << round.error;
        ExpectNotTaken();
    }
}

// --- vornctl guard -------------------------------------------------------------------------

class VornctlGuard : public GuardInNamespaces {
protected:
    void SetUp() override {
        GuardInNamespaces::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ServeList(ListDocument({{kGatewayIpText, kGatewayMacText}}));
        // The configuration names the gateway as server host with HttpPort 80, so vornctl asks the
        // list from the gatewayd just started. The scratch folder is the programs' working
        // directory and holds the spawned guard's output files.
        m_folder.Write("config.xml", std::string("<VORNClientConfig><Style ConPrompt=\"true\" "
                                                 "AutoLogon=\"false\"/><Log/><Server Host=\"") +
                                         kGateway + "\" HttpPort=\"" + std::to_string(kListPort) +
                                         "\"/></VORNClientConfig>");
        std::filesystem::create_directory(m_folder / "scratch");
    }

    std::vector<std::string> Arguments(bool once) const {
        // Every run names the test folder as --workdir, so vornctl reads its configuration and
        // records there. Without --once, the guard runs until signalled.
        std::vector<std::string> arguments = {"--workdir", m_folder.Path().string(), "guard"};
        if (once) {
            arguments.emplace_back("--once");
        }
        return arguments;
    }

    // vornctl guard (--once) in the client namespace, run to its end.
    testsupport::ProgramRun Guard(bool once = true) const {
        testsupport::ProgramRun run;
        m_network->Client().RunInside([&] {
            run = testsupport::RunProgram(VORNCTL_PATH, Arguments(once), "", m_folder / "scratch");
        });
        return run;
    }

    // vornctl guard started in the client namespace, its output in files; -1 when it failed.
    pid_t SpawnGuard() const {
        pid_t pid = -1;
        // The returned pid must be ended with Terminate or kill and waited for by the test.
        m_network->Client().RunInside(
            [&] { pid = testsupport::SpawnProgram(VORNCTL_PATH, Arguments(false), m_streams); });
        return pid;
    }
    bool EventuallyBound() const {
        // Polls the out file as the guard writes it. A refusal such as ": not bound: records
        // disagree" does not match, only a bound line.
        return Eventually(
            [&] { return ReadFile(m_streams.out).find(": bound") != std::string::npos; });
    }
    // Ends a spawned guard with SIGTERM; answers whether it ended with status 0.
    bool Terminate(pid_t pid) const {
        // A guard killed by a signal, or one that exits non-zero, gives false.
        kill(pid, SIGTERM);
        const std::optional<int> status = testsupport::WaitForProgram(pid);
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    std::string Line(const std::string& gateway, const std::string& interfaceName,
                     const std::string& rest) const {
        return "gateway " + gateway + " on " + interfaceName + ": " + rest + "\n";
    }

    // m_folder is a base member, built before this one. The scratch folder itself is made in
    // SetUp, before any spawn writes there.
    testsupport::StandardStreams m_streams{
        {}, m_folder / "scratch" / "out", m_folder / "scratch" / "err"};
};

TEST_F(VornctlGuard, OncePinsTheGatewayAgainstTheServersList) {
    // Exit 0 with a single bound line; the records file appears because the list was fetched and
    // merged.
    const testsupport::ProgramRun run = Guard();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, Line(kGateway, m_link.clientInterface, "bound"));
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "imcache"));
}

TEST_F(VornctlGuard, OnceTellsWhyNothingWasPinned) {
    // The served list names a MAC the gateway does not answer with, giving exit 3. With the
    // records removed and the list file gone, gatewayd serves no IP-MAC document, giving exit 4
    // with the reason in brackets.
    m_site->SetList(ListDocument({{kGatewayIpText, "02005e005377"}}));
    testsupport::ProgramRun run = Guard();
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(run.out, Line(kGateway, m_link.clientInterface, "not bound: records disagree"));
    // Starting afresh: without "imcache" the list is asked again.
    std::filesystem::remove(m_folder / "imcache");
    m_site->RemoveList();
    run = Guard();
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.out, Line(kGateway, m_link.clientInterface,
                            "not bound: list unobtainable (the list is not an IP-MAC document)"));
}

TEST_F(VornctlGuard, SaysOnceThatTheAddressRequestWentUnanswered) {
    ASSERT_TRUE(m_network->AddDefaultRoute("198.51.100.77", 10));
    const testsupport::ProgramRun run = Guard();
    EXPECT_EQ(run.exitCode, 4) << run.err;
    const std::string start = "gateway 198.51.100.77 on " + m_link.clientInterface +
                              ": not bound: no answer to the address request (";
    // rfind from position 0 tests that the output starts with the line. A second "no answer" after
    // it would mean the failure was printed more than once.
    EXPECT_EQ(run.out.rfind(start, 0), 0U) << run.out;
    EXPECT_EQ(run.out.find("no answer", start.size()), std::string::npos) << run.out;
}

TEST_F(VornctlGuard, RunsUntilSigtermPrintingChangesOnlyAndThenRemovesItsEntry) {
    const pid_t pid = SpawnGuard();
    ASSERT_GT(pid, 0);
    // The ASSERT on pinned comes only after Terminate, so the spawned guard is ended and waited
    // for even if it never bound.
    const bool pinned = EventuallyBound();
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));
    // The next round (within 10 s) pins it again, which is no change worth a line.
    m_network->Client().Ip({"neigh", "del", kGateway, "dev", m_link.clientInterface});
    const bool again =
        Eventually([&] { return m_network->ClientNeighbour(kGateway) == Pinned(m_link); });
    // The out file must still hold one line, since the re-pin printed nothing. SIGTERM must make
    // the guard remove its entry and exit 0.
    EXPECT_TRUE(Terminate(pid)) << ReadFile(m_streams.err);
    ASSERT_TRUE(pinned) << ReadFile(m_streams.err);
    EXPECT_TRUE(again);
    EXPECT_EQ(ReadFile(m_streams.out), Line(kGateway, m_link.clientInterface, "bound"));
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), "");
}

TEST_F(VornctlGuard, ASecondGuardIsRefusedAndCannotUndoTheFirst) {
    const pid_t pid = SpawnGuard();
    ASSERT_GT(pid, 0);
    const bool pinned = EventuallyBound();
    // While the first guard runs, a second continuous guard and a one-shot run must both be
    // refused with exit 5 and no output, leaving the pin as it was.
    const testsupport::ProgramRun second = Guard(false);
    const testsupport::ProgramRun once = Guard(true);
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));
    EXPECT_TRUE(Terminate(pid)) << ReadFile(m_streams.err);
    ASSERT_TRUE(pinned) << ReadFile(m_streams.err);
    for (const testsupport::ProgramRun& run : {second, once}) {
        EXPECT_EQ(run.exitCode, 5) << run.err;
        EXPECT_NE(run.err.find("another guard runs in this network namespace"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Once the first is gone another may start.
    EXPECT_EQ(Guard().exitCode, 0);
}

TEST_F(VornctlGuard, AKilledGuardsEntryIsRemovedAtTheNextStartEvenAfterAChangeOfGateway) {
    AddOtherGateway();
    WriteLocalRecords(
        {{kGatewayIpText, kGatewayMacText}, {kOtherGatewayIpText, kOtherGatewayMacText}});
    const pid_t pid = SpawnGuard();
    ASSERT_GT(pid, 0);
    const bool pinned = EventuallyBound();
    // SIGKILL leaves the guard no chance to clean up, so its permanent entry for the first gateway
    // stays behind.
    kill(pid, SIGKILL);
    testsupport::WaitForProgram(pid);
    ASSERT_TRUE(pinned) << ReadFile(m_streams.err);
    ASSERT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));

    // The default route moves to the other gateway. The next one-shot run pins that one and must
    // still remove the leftover entry for the first.
    ASSERT_TRUE(m_network->Client().Ip(
        {"route", "replace", "default", "via", kOtherGateway, "metric", "100"}));
    const testsupport::ProgramRun run = Guard();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, Line(kOtherGateway, m_otherLink.clientInterface, "bound"));
    EXPECT_EQ(m_network->ClientNeighbour(kOtherGateway), Pinned(m_otherLink));
    EXPECT_FALSE(IsPermanent(kGateway));
}

TEST_F(VornctlGuard, LeavesAnAdministratorsPermanentEntryAloneAndSaysWhy) {
    // Even an entry with the true MAC is someone else's when the guard did not make it: exit 3,
    // and it stays. Pinned(m_link) matches because the text equals what a pin of the guard's own
    // would give.
    ASSERT_TRUE(m_network->Client().Ip({"neigh", "replace", kGateway, "lladdr", kGatewayMac, "nud",
                                        "permanent", "dev", m_link.clientInterface}));
    const testsupport::ProgramRun run = Guard();
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(run.out,
              Line(kGateway, m_link.clientInterface, "not bound: someone else's permanent entry"));
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), Pinned(m_link));
}

// Holding CAP_NET_ADMIN in a user namespace of its own gives no right over the network
// namespace: every change is refused.
TEST_F(VornctlGuard, ARefusedChangeIsReportedAsTheMissingRight) {
    if (access("/usr/bin/unshare", X_OK) != 0) {
        GTEST_SKIP() << "a user namespace of its own needs unshare (util-linux)";
    }
    // unshare --user --map-root-user runs vornctl as root of a new user namespace, still inside
    // the client's network namespace. Both one-shot and continuous runs must exit 1, name the
    // missing right and print nothing.
    for (const bool once : {true, false}) {
        std::vector<std::string> arguments = {"--user", "--map-root-user", VORNCTL_PATH};
        const std::vector<std::string> guard = Arguments(once);
        arguments.insert(arguments.end(), guard.begin(), guard.end());
        testsupport::ProgramRun run;
        m_network->Client().RunInside([&] {
            run = testsupport::RunProgram("/usr/bin/unshare", arguments, "", m_folder / "scratch");
        });
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("cannot change the neighbour table"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Neither run made an entry.
    EXPECT_EQ(m_network->ClientNeighbour(kGateway), "");
}

TEST_F(VornctlGuard, UnderAttackSaysTheRecordsDisagreeAndKeepsThem) {
    // A poisoned entry on a link where only the attacker answers.
    testsupport::CNetworkNamespace attacker("attacker");
    const std::string interfaceName = m_network->Join(m_link, attacker, kAttackerMac);
    ASSERT_NE(interfaceName, "");
    testsupport::CArpSpoofer spoofer(attacker, interfaceName, kAttackerMac, kGateway,
                                     m_network->ClientMac(m_link.clientInterface));
    WriteLocalRecord(kGatewayIpText, kGatewayMacText);
    const std::string records = ReadFile(m_folder / "imcache");
    ASSERT_TRUE(m_network->Client().Ip({"neigh", "replace", kGateway, "lladdr", kGatewayMac, "nud",
                                        "reachable", "dev", m_link.clientInterface}));
    ASSERT_TRUE(spoofer.Start());
    ASSERT_TRUE(Eventually([&] {
        return m_network->ClientNeighbour(kGateway).find(kAttackerMac) != std::string::npos;
    }));
    const testsupport::ProgramRun run = Guard();
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(run.out, Line(kGateway, m_link.clientInterface, "not bound: records disagree"));
    EXPECT_EQ(ReadFile(m_folder / "imcache"), records);
    EXPECT_FALSE(IsPermanent(kGateway));
}

TEST(VornctlGuardWithoutCapability, RefusesToStart) {
    std::vector<std::string> arguments = {"guard", "--once"};
    // Runs in the test's own namespace with an empty folder as working directory. A user other
    // than root is taken to lack CAP_NET_ADMIN already.
    std::filesystem::path program = VORNCTL_PATH;
    // Root holds the capability: run vornctl without it.
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "dropping CAP_NET_ADMIN as root needs setpriv (util-linux)";
        }
        // setpriv drops net_admin from the bounding and inheritable sets before running vornctl.
        arguments.insert(arguments.begin(), {"--bounding-set", "-net_admin", "--inh-caps",
                                             "-net_admin", VORNCTL_PATH});
        program = "/usr/bin/setpriv";
    }
    const testsupport::CTempFolder folder;
    const testsupport::ProgramRun run =
        testsupport::RunProgram(program, arguments, "", folder.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot change the neighbour table"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

} // namespace
