/*
 * Checks that vornctl's --interface option, or an Interface attribute in the settings, decides
 * which network path connect, announcements, watch and keep use. One client network namespace
 * reaches two uplink namespaces over veth pairs. Each uplink runs its own gatewayd on the same
 * address and ports, so the only way to tell which one answered is the account it accepts, the
 * announcement title it publishes or whether heartbeats come back. SetUpTestSuite builds the
 * namespaces, folders and both gatewayd processes once, and every test shares them. When
 * namespaces cannot be created, SetUp skips each test with the reason.
 */
#include "tests/support/BackgroundRun.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"
#include "tools/gatewayd/Certificates.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;
using testsupport::CNetworkNamespace;
using testsupport::CTempFolder;
using testsupport::ProgramRun;

// Every namespace command goes through this binary, and so does every vornctl run, as "ip netns
// exec <namespace> ...".
constexpr const char* kIp = "/usr/sbin/ip";
// Where both uplinks' gatewayd listen, as the client sees them.
constexpr const char* kGateway = "192.0.2.1";

// One uplink of the client: a veth pair to a namespace of its own, and the client's
// address on it.
struct Uplink {
    // Sets the subnet 10.9.<index>. and a route metric of index*10, so A's route (metric 10) wins
    // over B's (metric 20) whenever no interface is named.
    int index = 0; // 1 for A, 2 for B
    // Declared before gatewayd, so when an Uplink is reset or destroyed the gatewayd run object is
    // destroyed before its namespace object.
    std::unique_ptr<CNetworkNamespace> names;
    // clientInterface lives in the client namespace and peerInterface in the uplink's namespace;
    // both are unique names made from "up"/"gw" plus the uplink name.
    std::string clientInterface;
    std::string peerInterface;
    // 10.9.<index>.2, the address that connect's JSON output must report when it went out through
    // this uplink.
    std::string clientAddress;
    // Empty until StartGatewayd, which runs it inside names.
    std::unique_ptr<testsupport::CBackgroundRun> gatewayd;
};

// A client namespace with two uplinks, A and B, each to a namespace where a gatewayd listens
// on the same address and ports. The client's route to that address prefers A. A knows
// only alice, B only bob; only B answers heartbeats; each publishes an announcement named
// after itself.
class TwoUplinks : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // When namespaces cannot be created, this keeps the reason and builds nothing else; SetUp
        // then skips each test.
        if (std::string reason; !CNetworkNamespace::CanCreate(reason)) {
            s_skipReason = reason;
            return;
        }
        s_folder = std::make_unique<CTempFolder>();
        // "client" is vornctl's working directory; a/state and b/state are the --dir of each
        // gatewayd.
        for (const char* folder : {"client", "a/state", "b/state"}) {
            std::filesystem::create_directories(s_folder->Path() / folder);
        }
        s_client = std::make_unique<CNetworkNamespace>("two-uplinks");
        ASSERT_TRUE(s_client->Ip({"link", "set", "lo", "up"}));
        const gatewayd::Credentials credentials = gatewayd::IssueCredentials({kGateway});
        s_folder->Write("client/ca.cer", credentials.caCertificatePem);
        // No Interface attribute, so without --interface the client's routing table picks the
        // path.
        s_folder->Write("client/config.xml", Settings(""));
        // A knows alice and runs no heartbeat responders; B knows bob and runs them.
        AddUplink(s_uplinks[0], "a", "alice", false, credentials);
        AddUplink(s_uplinks[1], "b", "bob", true, credentials);
    }

    // Resets the uplinks before the client namespace and the folder, because each gatewayd runs
    // inside its uplink namespace from files in the folder.
    static void TearDownTestSuite() {
        for (Uplink& uplink : s_uplinks) {
            uplink = {};
        }
        s_client.reset();
        s_folder.reset();
    }

    // Skipping here rather than in SetUpTestSuite reports each test as skipped, with the reason.
    void SetUp() override {
        if (!s_skipReason.empty()) {
            GTEST_SKIP() << s_skipReason;
        }
    }

    static std::string Settings(const std::string& serverAttributes) {
        return std::string("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>"
                           "<Style ConPrompt=\"false\"/><Log/><HBSCam>") +
               kGateway + ":5430</HBSCam><HBSDom>" + kGateway + ":5431</HBSDom><Server Host=\"" +
               kGateway + "\" HttpPort=\"8080\" " + serverAttributes + "/></VORNClientConfig>\n";
    }

    static void AddUplink(Uplink& uplink, const std::string& name, const std::string& account,
                          bool heartbeat, const gatewayd::Credentials& credentials) {
        // Any name other than "a" gets index 2.
        uplink.index = name == "a" ? 1 : 2;
        uplink.names = std::make_unique<CNetworkNamespace>("uplink-" + name);
        uplink.clientInterface = CNetworkNamespace::UniqueInterfaceName("up" + name);
        uplink.peerInterface = CNetworkNamespace::UniqueInterfaceName("gw" + name);
        uplink.clientAddress = Subnet(uplink) + "2";
        ASSERT_TRUE(uplink.names->Ip({"link", "set", "lo", "up"}));
        ASSERT_TRUE(uplink.names->Ip({"addr", "add", std::string(kGateway) + "/32", "dev", "lo"}));
        // Runs after the namespace exists, because Link moves the veth peer into it by name.
        ASSERT_TRUE(Link(uplink));
        StartGatewayd(uplink, name, account, heartbeat, credentials);
    }

    static std::string Subnet(const Uplink& uplink) {
        return "10.9." + std::to_string(uplink.index) + ".";
    }

    // The veth pair of the uplink with its addresses, and the client's route through it.
    static bool Link(const Uplink& uplink) {
        // The && chain stops at the first failing command and returns false. In order it creates
        // the pair in the client namespace with the peer moved into far, addresses both ends in
        // the /24, brings both ends up, and adds a /32 host route to the gateway via the far end.
        // The keep test calls it again to rebuild B after deleting its link.
        const CNetworkNamespace& far = *uplink.names;
        return s_client->Ip({"link", "add", uplink.clientInterface, "type", "veth", "peer", "name",
                             uplink.peerInterface, "netns", far.Name()}) &&
               s_client->Ip(
                   {"addr", "add", uplink.clientAddress + "/24", "dev", uplink.clientInterface}) &&
               s_client->Ip({"link", "set", uplink.clientInterface, "up"}) &&
               far.Ip({"addr", "add", Subnet(uplink) + "1/24", "dev", uplink.peerInterface}) &&
               far.Ip({"link", "set", uplink.peerInterface, "up"}) &&
               s_client->Ip({"route", "add", std::string(kGateway) + "/32", "via",
                             Subnet(uplink) + "1", "dev", uplink.clientInterface, "metric",
                             std::to_string(uplink.index * 10)});
    }

    static void StartGatewayd(Uplink& uplink, const std::string& name, const std::string& account,
                              bool heartbeat, const gatewayd::Credentials& credentials) {
        // The per-uplink folder holds state/, accounts.ini, vornmsg.xml and the port file that
        // gatewayd writes.
        const std::filesystem::path folder = s_folder->Path() / name;
        s_folder->Write(name + "/state/ca.cer", credentials.caCertificatePem);
        s_folder->Write(name + "/state/server.cer", credentials.serverCertificatePem);
        s_folder->Write(name + "/state/server.key", credentials.serverKeyPem);
        // The uplink's single account; its password matches the Pass-1234 that Connect and the
        // tests send.
        s_folder->Write(name + "/accounts.ini",
                        "[" + account + "]\npassword = Pass-1234\nconnection-limit = 50\n");
        // The title becomes "uplink a" or "uplink b", which the announcements test compares.
        s_folder->Write(name + "/vornmsg.xml", "<message-list><message><title>uplink " + name +
                                                   "</title><url>http://gw/</url></message>"
                                                   "</message-list>");
        std::vector<std::string> arguments = {"netns",
                                              "exec",
                                              uplink.names->Name(),
                                              GATEWAYD_PATH,
                                              "--dir",
                                              (folder / "state").string(),
                                              "--accounts",
                                              (folder / "accounts.ini").string(),
                                              "--bind",
                                              kGateway,
                                              "--tls-port",
                                              "5428",
                                              "--http-port",
                                              "8080",
                                              "--announce-file",
                                              (folder / "vornmsg.xml").string(),
                                              "--port-file",
                                              (folder / "port").string()};
        // Only B opens the campus and domestic responders, on 5430 and 5431, the ports named by
        // the client's HBSCam and HBSDom. Because A stays silent, the heartbeat test depends on
        // which interface is used.
        if (heartbeat) {
            arguments.insert(arguments.end(), {"--campus-port", "5430", "--domestic-port", "5431"});
        }
        uplink.gatewayd =
            std::make_unique<testsupport::CBackgroundRun>(kIp, arguments, folder, "gatewayd");
        // The port file appearing is taken as the sign that gatewayd is ready. This polls every 20
        // ms for up to 20 s and prints gatewayd's stderr on timeout.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return std::filesystem::exists(folder / "port"); },
                                           std::chrono::seconds(20), std::chrono::milliseconds(20)))
            << uplink.gatewayd->Err();
    }

    // The arguments that run vornctl in the client namespace, in the working directory
    // workdir of the suite's folder.
    static std::vector<std::string> Inside(const std::vector<std::string>& arguments,
                                           const std::string& workdir = "client") {
        // Builds "netns exec <client> vornctl --workdir <suite folder>/<workdir>" and then appends
        // the caller's arguments.
        std::vector<std::string> full = {"netns",          "exec",
                                         s_client->Name(), VORNCTL_PATH,
                                         "--workdir",      (s_folder->Path() / workdir).string()};
        full.insert(full.end(), arguments.begin(), arguments.end());
        return full;
    }

    // vornctl in the client namespace.
    static ProgramRun Vornctl(const std::vector<std::string>& arguments,
                              const std::string& workdir = "client") {
        return testsupport::RunProgram(kIp, Inside(arguments, workdir), "", s_folder->Path());
    }

    // Options go before the command. For example, {"--interface", X} with user alice gives "...
    // --interface X connect -u alice -p Pass-1234 --json".
    static ProgramRun Connect(const std::vector<std::string>& options, const std::string& user,
                              const std::string& workdir = "client") {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"connect", "-u", user, "-p", "Pass-1234", "--json"});
        return Vornctl(arguments, workdir);
    }

    static const Uplink& A() { return s_uplinks[0]; }
    static const Uplink& B() { return s_uplinks[1]; }

    static inline std::string s_skipReason;
    static inline std::unique_ptr<CTempFolder> s_folder;
    static inline std::unique_ptr<CNetworkNamespace> s_client;
    static inline std::array<Uplink, 2> s_uplinks;
};

// The account decides which gatewayd answered: alice exists behind A only, bob behind B.
TEST_F(TwoUplinks, ConnectReachesTheGatewayBehindTheInterfaceNamedAndNeverTheOther) {
    // Each uplink is tried with its own account, which must succeed and report that uplink's
    // client address, and with the other uplink's account, which must fail with a JSON status of
    // failed on stdout.
    for (const Uplink* uplink : {&A(), &B()}) {
        const bool isA = uplink == &A();
        const ProgramRun known =
            Connect({"--interface", uplink->clientInterface}, isA ? "alice" : "bob");
        ASSERT_EQ(known.exitCode, 0) << known.err;
        EXPECT_EQ(json::parse(known.out)["address"], uplink->clientAddress);
        const ProgramRun other =
            Connect({"--interface", uplink->clientInterface}, isA ? "bob" : "alice");
        EXPECT_NE(other.exitCode, 0) << other.out;
        EXPECT_EQ(json::parse(other.out)["status"], "failed");
    }
    // Without an interface the route's choice, A, is taken.
    EXPECT_NE(Connect({}, "bob").exitCode, 0);
}

// The settings name B and the option names A in the same folder. Bob succeeding without the
// option, and alice succeeding with it at A's address, shows that each source was honoured in
// turn.
TEST_F(TwoUplinks, TheOptionWinsOverTheSettingsInterface) {
    // A folder of its own: the settings are sealed on first use.
    std::filesystem::create_directories(s_folder->Path() / "through-b");
    std::filesystem::copy_file(s_folder->Path() / "client" / "ca.cer",
                               s_folder->Path() / "through-b" / "ca.cer",
                               std::filesystem::copy_options::overwrite_existing);
    s_folder->Write("through-b/config.xml", Settings("Interface=\"" + B().clientInterface + "\""));
    // Runs before fromOption, so the folder is first used with settings whose Interface names B.
    const ProgramRun fromSettings = Connect({}, "bob", "through-b");
    const ProgramRun fromOption =
        Connect({"--interface", A().clientInterface}, "alice", "through-b");
    ASSERT_EQ(fromSettings.exitCode, 0) << fromSettings.err;
    EXPECT_EQ(json::parse(fromSettings.out)["address"], B().clientAddress);
    ASSERT_EQ(fromOption.exitCode, 0) << fromOption.err;
    EXPECT_EQ(json::parse(fromOption.out)["address"], A().clientAddress);
}

TEST_F(TwoUplinks, AnnouncementsComeThroughTheInterfaceNamed) {
    // The titles come from each gatewayd's vornmsg.xml, written in StartGatewayd; only the first
    // announcement is compared.
    for (const auto& [uplink, title] : {std::pair{&A(), "uplink a"}, std::pair{&B(), "uplink b"}}) {
        const ProgramRun run =
            Vornctl({"--interface", uplink->clientInterface, "announcements", "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(json::parse(run.out)["announcements"][0]["title"], title);
    }
}

// Only B answers heartbeats, and the route prefers A: the reachability climbs from the
// starting campus to domestic only when the probes go out through B.
TEST_F(TwoUplinks, HeartbeatProbesGoOutThroughTheInterfaceNamed) {
    // Runs in the background because watch only ends when signalled. A never answers heartbeats,
    // so a domestic level can only be reached through B.
    testsupport::CBackgroundRun watch(
        kIp, Inside({"--interface", B().clientInterface, "watch", "--json"}), s_folder->Path(),
        "watch");
    // Blocks until the output holds a domestic level and returns the output seen so far.
    const std::string out = watch.WaitForOutputHolding("\"domestic\"");
    EXPECT_EQ(watch.Stop(SIGTERM), 0) << watch.Err();
    EXPECT_NE(out.find("\"level\":\"domestic\""), std::string::npos) << out << watch.Err();
}

// B goes away while keep runs through it: the probes miss, the reconnects fail saying why,
// and once B is back the connection is made again through it.
TEST_F(TwoUplinks, KeepReconnectsThroughTheInterfaceOnceItIsBack) {
    // Keeps bob connected through B, the only uplink that knows bob.
    testsupport::CBackgroundRun keep(kIp,
                                     Inside({"--interface", B().clientInterface, "keep", "-u",
                                             "bob", "-p", "Pass-1234", "--json"}),
                                     s_folder->Path(), "keep");
    // The first domestic level shows that both the connection and the probes work through B.
    keep.WaitForOutputHolding("\"domestic\"");
    // Deleting the client end of a veth pair removes its peer, the client address and the route
    // through it. Since --interface pins B, traffic cannot move to A.
    ASSERT_TRUE(s_client->Ip({"link", "del", B().clientInterface}));
    keep.WaitForOutputHolding("\"failed\"");
    // Rebuilds the pair, addresses and route exactly as in setup, so the same interface name and
    // client address come back.
    ASSERT_TRUE(Link(B()));
    // Waits for a second "ok"; the first came with the initial connect.
    keep.WaitForOutputHolding("\"ok\"", 2);
    EXPECT_EQ(keep.Stop(SIGTERM), 0) << keep.Err();

    // Every stdout line must parse as JSON, and only events of kind reconnect are kept.
    std::vector<json> reconnects;
    std::istringstream lines(keep.Out());
    for (std::string line; std::getline(lines, line);) {
        json event;
        ASSERT_NO_THROW(event = json::parse(line)) << line;
        if (event["kind"] == "reconnect") {
            reconnects.push_back(event);
        }
    }
    // Needs at least the failed reconnect made while B was gone and the successful one made after
    // it was back.
    ASSERT_GE(reconnects.size(), 2U) << keep.Out();
    EXPECT_EQ(reconnects.front()["result"], "failed");
    EXPECT_NE(reconnects.front()["message"].get<std::string>().find(
                  "cannot use the network interface \"" + B().clientInterface + "\""),
              std::string::npos)
        << reconnects.front();
    EXPECT_EQ(reconnects.back()["result"], "ok");
    EXPECT_NE(reconnects.back()["message"].get<std::string>().find(B().clientAddress),
              std::string::npos)
        << reconnects.back();
}

TEST_F(TwoUplinks, AMissingInterfaceOrOneWithoutIpv4IsRefused) {
    const std::string bare = CNetworkNamespace::UniqueInterfaceName("bare");
    const std::string peer = CNetworkNamespace::UniqueInterfaceName("barep");
    // A veth pair, left down, whose client end gets only an IPv6 address: the interface exists but
    // has no IPv4 address.
    ASSERT_TRUE(s_client->Ip({"link", "add", bare, "type", "veth", "peer", "name", peer}));
    ASSERT_TRUE(s_client->Ip({"addr", "add", "fd00:9::1/64", "dev", bare}));
    struct Refusal {
        std::string name;
        std::string why;
    };
    // Three names times three commands gives nine runs. Each must exit 4, print nothing on stdout,
    // and write stderr starting with "vornctl: " and the reason; rfind(..., 0) == 0 is a prefix
    // test. The path-like "../../etc" is refused as not an interface name at all.
    for (const Refusal& refusal :
         {Refusal{"nosuch9", "there is no network interface \"nosuch9\""},
          Refusal{bare, "the network interface \"" + bare + "\" has no IPv4 address"},
          Refusal{"../../etc", "not a network interface name"}}) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"connect", "-u", "alice", "-p", "Pass-1234"},
              std::vector<std::string>{"announcements"}, std::vector<std::string>{"watch"}}) {
            std::vector<std::string> arguments = {"--interface", refusal.name};
            arguments.insert(arguments.end(), command.begin(), command.end());
            const ProgramRun run = Vornctl(arguments);
            EXPECT_EQ(run.exitCode, 4) << command[0] << ": " << run.err;
            EXPECT_EQ(run.err.rfind("vornctl: " + refusal.why, 0), 0U) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
    // Deleting one end removes the whole pair, so peer goes too.
    ASSERT_TRUE(s_client->Ip({"link", "del", bare}));
}

} // namespace
