/*
 * Tests CLinuxNetworkState's readers against a network namespace built for each test, so results
 * depend only on what the fixture configures. The readers cover adapters, routes, interfaces, ARP
 * entries, TCP and UDP sockets, and the host name. SetUp skips the test when namespaces cannot be
 * created. Otherwise it adds two veth pairs, addresses, a default route and a blackhole route
 * through the ip tool. Tests may add entries with Ip, then call the readers inside RunInside,
 * where sockets and queries see only that namespace. Expected addresses come from Ipv4 in network
 * byte order, and interface indexes are looked up inside.
 */
#include "platform/nettables/LinuxNetworkState.h"

#include "platform/nettables/NetlinkTables.h"
#include "tests/support/NetworkNamespace.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <tuple>

namespace {

// Returns s_addr as inet_pton leaves it, in network byte order, matching the readers' fields; a
// bad literal is reported, not asserted.
std::uint32_t Ipv4(const char* text) {
    in_addr address{};
    EXPECT_EQ(inet_pton(AF_INET, text, &address), 1) << text;
    return address.s_addr;
}

// A namespace with two veth pairs: v0 holds an address with a lease's lifetime and the
// default route, w0 a permanent address.
class LinuxNetworkStateInNamespace : public testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!testsupport::CNetworkNamespace::CanCreate(reason)) {
            GTEST_SKIP() << reason;
        }
        // The namespace is created only after the skip check, so a skipped test never builds one.
        m_namespace.emplace("state");
        for (const char* pair : {"v", "w"}) {
            const std::string near = std::string(pair) + "0";
            const std::string far = std::string(pair) + "1";
            ASSERT_TRUE(
                m_namespace->Ip({"link", "add", near, "type", "veth", "peer", "name", far}));
            ASSERT_TRUE(m_namespace->Ip({"link", "set", near, "up"}));
            ASSERT_TRUE(m_namespace->Ip({"link", "set", far, "up"}));
        }
        ASSERT_TRUE(m_namespace->Ip({"link", "set", "lo", "up"}));
        // The finite 3600-second lifetime is what makes v0 report dhcpEnabled; w0's address, added
        // without one, does not.
        ASSERT_TRUE(m_namespace->Ip({"addr", "add", "10.9.0.1/24", "dev", "v0", "valid_lft", "3600",
                                     "preferred_lft", "3600"}));
        ASSERT_TRUE(m_namespace->Ip({"addr", "add", "10.7.0.1/16", "dev", "w0"}));
        ASSERT_TRUE(m_namespace->Ip({"route", "add", "default", "via", "10.9.0.2"}));
        // A blackhole route has no interface, so it appears with interface index 0 and no next
        // hop.
        ASSERT_TRUE(m_namespace->Ip({"route", "add", "blackhole", "10.6.0.0/16"}));
    }

    std::optional<testsupport::CNetworkNamespace> m_namespace;
};

TEST_F(LinuxNetworkStateInNamespace, AdaptersShowAddressMaskGatewayAndHowTheyGotThem) {
    m_namespace->RunInside([] {
        std::vector<platform::AdapterInfo> adapters;
        std::string error;
        ASSERT_TRUE(platform::CLinuxNetworkState().ReadAdapters(adapters, error)) << error;
        // Loopback is no adapter; the veth ends come in the kernel's order.
        ASSERT_EQ(adapters.size(), 4u);
        const auto v0 = std::find_if(adapters.begin(), adapters.end(),
                                     [](const auto& adapter) { return adapter.name == "v0"; });
        const auto w0 = std::find_if(adapters.begin(), adapters.end(),
                                     [](const auto& adapter) { return adapter.name == "w0"; });
        ASSERT_NE(v0, adapters.end());
        ASSERT_NE(w0, adapters.end());
        EXPECT_EQ(v0->interfaceIndex, static_cast<int>(if_nametoindex("v0")));
        EXPECT_EQ(v0->description, "veth");
        EXPECT_EQ(v0->hardwareAddress.length, 6u);
        EXPECT_EQ(v0->ipAddress, "10.9.0.1");
        EXPECT_EQ(v0->ipMask, "255.255.255.0");
        EXPECT_EQ(v0->gateway, "10.9.0.2");
        EXPECT_TRUE(v0->dhcpEnabled);
        EXPECT_EQ(w0->ipAddress, "10.7.0.1");
        EXPECT_EQ(w0->ipMask, "255.255.0.0");
        EXPECT_EQ(w0->gateway, "");
        EXPECT_FALSE(w0->dhcpEnabled);
    });
}

TEST_F(LinuxNetworkStateInNamespace, RoutesComeWithTheReportsTypesAndProtocols) {
    m_namespace->RunInside([] {
        const int v0 = static_cast<int>(if_nametoindex("v0"));
        const int w0 = static_cast<int>(if_nametoindex("w0"));
        std::vector<platform::RouteRow> routes;
        std::string error;
        ASSERT_TRUE(platform::CLinuxNetworkState().ReadRouteTable(routes, error)) << error;
        ASSERT_EQ(routes.size(), 4u);
        // Each tuple holds destination, mask, next hop, interface index, type and protocol. Rows
        // are expected in ascending destination order, starting with the default route.
        const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, int, int, int>>
            expected = {
                {0, 0, Ipv4("10.9.0.2"), v0, 4, 3},
                {Ipv4("10.6.0.0"), Ipv4("255.255.0.0"), 0, 0, 2, 3},
                {Ipv4("10.7.0.0"), Ipv4("255.255.0.0"), 0, w0, 3, 2},
                {Ipv4("10.9.0.0"), Ipv4("255.255.255.0"), 0, v0, 3, 2},
            };
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const platform::RouteRow& row = routes[i];
            EXPECT_EQ(std::make_tuple(row.destination, row.mask, row.nextHop, row.interfaceIndex,
                                      row.type, row.protocol),
                      expected[i])
                << "route " << i;
        }
    });
}

TEST_F(LinuxNetworkStateInNamespace, TheInterfaceListAndArpTableAreSorted) {
    ASSERT_TRUE(m_namespace->Ip(
        {"neigh", "add", "10.9.0.9", "lladdr", "02:00:00:00:00:09", "dev", "v0", "nud", "stale"}));
    ASSERT_TRUE(m_namespace->Ip({"neigh", "add", "10.9.0.8", "dev", "v0", "nud", "failed"}));
    ASSERT_TRUE(m_namespace->Ip({"neigh", "add", "10.7.0.5", "lladdr", "02:00:00:00:00:05", "dev",
                                 "w0", "nud", "permanent"}));
    m_namespace->RunInside([] {
        const platform::CLinuxNetworkState state;
        std::vector<platform::InterfaceRow> interfaces;
        std::string error;
        ASSERT_TRUE(state.ReadInterfaceList(interfaces, error)) << error;
        // Five interfaces: loopback, which keeps index 1, plus the four veth ends.
        ASSERT_EQ(interfaces.size(), 5u);
        EXPECT_EQ(interfaces[0].index, 1);
        EXPECT_EQ(interfaces[0].description, "lo");
        EXPECT_TRUE(std::is_sorted(interfaces.begin(), interfaces.end(),
                                   [](const auto& a, const auto& b) { return a.index < b.index; }));

        std::vector<platform::ArpRow> arp;
        ASSERT_TRUE(state.ReadArpTable(arp, error)) << error;
        const bool vethFirst = if_nametoindex("v0") < if_nametoindex("w0");
        const std::vector<std::pair<std::uint32_t, int>> veth = {{Ipv4("10.9.0.8"), 2},
                                                                 {Ipv4("10.9.0.9"), 3}};
        const std::pair<std::uint32_t, int> other = {Ipv4("10.7.0.5"), 4};
        std::vector<std::pair<std::uint32_t, int>> expected = veth;
        // The permanent w0 entry goes before or after v0's pair depending on which interface got
        // the lower index, since interfaces are ordered by index.
        expected.insert(vethFirst ? expected.end() : expected.begin(), other);
        std::vector<std::pair<std::uint32_t, int>> read;
        read.reserve(arp.size());
        for (const platform::ArpRow& row : arp) {
            read.emplace_back(row.address, row.type);
        }
        EXPECT_EQ(read, expected);
    });
}

TEST_F(LinuxNetworkStateInNamespace, SocketsAreThoseOfTheNamespace) {
    m_namespace->RunInside([] {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int datagrams = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = Ipv4("10.7.0.1");
        address.sin_port = htons(4321);
        const auto* generic = reinterpret_cast<const sockaddr*>(&address);
        // TCP and UDP bind the same address and port, so each table must show exactly that
        // endpoint.
        ASSERT_EQ(bind(listener, generic, sizeof address), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        ASSERT_EQ(bind(datagrams, generic, sizeof address), 0);

        const platform::CLinuxNetworkState state;
        std::vector<platform::TcpRow> tcp;
        std::vector<platform::Endpoint> udp;
        std::string error;
        ASSERT_TRUE(state.ReadTcpTable(tcp, error)) << error;
        ASSERT_TRUE(state.ReadUdpTable(udp, error)) << error;
        // Closing before the assertions ensures a failing ASSERT, which leaves the lambda, cannot
        // leave the sockets open.
        close(listener);
        close(datagrams);
        ASSERT_EQ(tcp.size(), 1u);
        EXPECT_EQ(tcp[0].local, (platform::Endpoint{Ipv4("10.7.0.1"), 4321}));
        // A listening socket has no peer, so its remote endpoint is all zero.
        EXPECT_EQ(tcp[0].remote, (platform::Endpoint{0, 0}));
        EXPECT_EQ(tcp[0].state, 2);
        EXPECT_EQ(udp, (std::vector<platform::Endpoint>{{Ipv4("10.7.0.1"), 4321}}));
    });
}

TEST_F(LinuxNetworkStateInNamespace, EveryNextHopIsARowAndAnIpv6GatewayMakesARouteIndirect) {
    // A multipath route with two next hops must become two rows, one per hop and interface.
    ASSERT_TRUE(m_namespace->Ip({"route", "add", "10.5.0.0/16", "nexthop", "via", "10.9.0.2", "dev",
                                 "v0", "nexthop", "via", "10.7.0.2", "dev", "w0"}));
    ASSERT_TRUE(
        m_namespace->Ip({"route", "add", "10.4.0.0/16", "via", "inet6", "fe80::1", "dev", "v0"}));
    m_namespace->RunInside([] {
        const int v0 = static_cast<int>(if_nametoindex("v0"));
        const int w0 = static_cast<int>(if_nametoindex("w0"));
        std::vector<platform::RouteRow> routes;
        std::string error;
        ASSERT_TRUE(platform::CLinuxNetworkState().ReadRouteTable(routes, error)) << error;
        // The unusual routes must not leave a warning in error either.
        EXPECT_EQ(error, "");
        using Row = std::tuple<std::uint32_t, std::uint32_t, std::string, int, int>;
        std::vector<Row> read;
        for (const platform::RouteRow& row : routes) {
            if (row.destination == Ipv4("10.5.0.0") || row.destination == Ipv4("10.4.0.0")) {
                read.emplace_back(row.destination, row.nextHop, row.nextHopText, row.interfaceIndex,
                                  row.type);
            }
        }
        EXPECT_EQ(read, (std::vector<Row>{{Ipv4("10.4.0.0"), 0, "fe80::1", v0, 4},
                                          {Ipv4("10.5.0.0"), Ipv4("10.9.0.2"), "", v0, 4},
                                          {Ipv4("10.5.0.0"), Ipv4("10.7.0.2"), "", w0, 4}}));
    });
}

TEST_F(LinuxNetworkStateInNamespace, TheArpTableLeavesOutWhatIpNeighHides) {
    ASSERT_TRUE(m_namespace->Ip(
        {"neigh", "add", "10.9.0.20", "lladdr", "02:00:00:00:00:20", "dev", "v0", "nud", "noarp"}));
    ASSERT_TRUE(m_namespace->Ip(
        {"neigh", "add", "10.9.0.21", "lladdr", "02:00:00:00:00:21", "dev", "v0", "nud", "stale"}));
    m_namespace->RunInside([] {
        // The loopback's 0.0.0.0 entry comes with the first packet sent to that address.
        const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in nowhere{};
        nowhere.sin_family = AF_INET;
        nowhere.sin_port = htons(9);
        sendto(probe, "x", 1, 0, reinterpret_cast<const sockaddr*>(&nowhere), sizeof nowhere);
        close(probe);
        std::vector<platform::NeighbourEntry> neighbours;
        std::string error;
        ASSERT_TRUE(platform::ReadNeighbours(neighbours, error)) << error;
        // The raw neighbour list must contain a NOARP entry, so leaving it out is the ARP reader's
        // doing.
        EXPECT_TRUE(std::any_of(neighbours.begin(), neighbours.end(),
                                [](const auto& entry) { return entry.state == NUD_NOARP; }));
        std::vector<platform::ArpRow> arp;
        ASSERT_TRUE(platform::CLinuxNetworkState().ReadArpTable(arp, error)) << error;
        std::vector<std::uint32_t> addresses;
        for (const platform::ArpRow& row : arp) {
            addresses.push_back(row.address);
        }
        // Only the stale entry remains; the NOARP entry added above and the loopback's are both
        // dropped.
        EXPECT_EQ(addresses, std::vector<std::uint32_t>{Ipv4("10.9.0.21")});
    });
}

// An IPv6 socket of type bound to [::]:port, taking IPv4 as well unless v6Only.
int Ipv6Socket(int type, std::uint16_t port, bool v6Only) {
    // The zeroed address leaves sin6_addr as the unspecified address, so the socket listens on all
    // addresses.
    const int fd = socket(AF_INET6, type | SOCK_CLOEXEC, 0);
    const int only = v6Only ? 1 : 0;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    // The option is set both ways, so the system's default never decides whether IPv4 is accepted.
    EXPECT_EQ(setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only), 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
}

TEST_F(LinuxNetworkStateInNamespace, DualStackSocketsShowTheirIpv4Traffic) {
    m_namespace->RunInside([] {
        const int listener = Ipv6Socket(SOCK_STREAM, 8080, false);
        const int ipv6Only = Ipv6Socket(SOCK_STREAM, 8081, true);
        const int datagrams = Ipv6Socket(SOCK_DGRAM, 5353, false);
        ASSERT_EQ(listen(listener, 1), 0);
        ASSERT_EQ(listen(ipv6Only, 1), 0);
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = Ipv4("10.7.0.1");
        server.sin_port = htons(8080);
        // An IPv4 client connecting to the dual-stack listener yields IPv4-mapped sockets, which
        // the TCP reader must report as plain IPv4.
        ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
        const int accepted = accept(listener, nullptr, nullptr);
        ASSERT_GE(accepted, 0);
        sockaddr_in clientAddress{};
        socklen_t length = sizeof clientAddress;
        ASSERT_EQ(getsockname(client, reinterpret_cast<sockaddr*>(&clientAddress), &length), 0);
        const platform::Endpoint clientEnd{Ipv4("10.7.0.1"), ntohs(clientAddress.sin_port)};
        const platform::Endpoint serverEnd{Ipv4("10.7.0.1"), 8080};

        const platform::CLinuxNetworkState state;
        std::vector<platform::TcpRow> tcp;
        std::vector<platform::Endpoint> udp;
        std::string error;
        ASSERT_TRUE(state.ReadTcpTable(tcp, error)) << error;
        ASSERT_TRUE(state.ReadUdpTable(udp, error)) << error;
        EXPECT_EQ(error, "");
        for (const int fd : {listener, ipv6Only, datagrams, client, accepted}) {
            close(fd);
        }
        using Row = std::tuple<platform::Endpoint, platform::Endpoint, int>;
        std::vector<Row> read;
        for (const platform::TcpRow& row : tcp) {
            read.emplace_back(row.local, row.remote, row.state);
        }
        std::vector<Row> expected = {
            {{0, 8080}, {0, 0}, 2}, {serverEnd, clientEnd, 5}, {clientEnd, serverEnd, 5}};
        std::sort(expected.begin(), expected.end(), [](const Row& left, const Row& right) {
            const auto key = [](const Row& row) {
                return std::make_tuple(ntohl(std::get<0>(row).address), std::get<0>(row).port,
                                       ntohl(std::get<1>(row).address), std::get<1>(row).port);
            };
            return key(left) < key(right);
        });
        EXPECT_EQ(read, expected);
        EXPECT_EQ(udp, (std::vector<platform::Endpoint>{{0, 5353}}));
    });
}

TEST(LinuxNetworkState, ReadsAHostNameOfTheLongestLengthLinuxAllows) {
    std::string reason;
    if (!testsupport::CNetworkNamespace::CanCreate(reason)) {
        GTEST_SKIP() << reason;
    }
    // Linux's HOST_NAME_MAX is 64: 49 'h' characters plus the 15 of ".campus.example" make a name
    // of exactly the maximum length.
    const std::string name = std::string(HOST_NAME_MAX - 15, 'h') + ".campus.example";
    ASSERT_EQ(name.size(), static_cast<std::size_t>(HOST_NAME_MAX));
    platform::CommonConfig config;
    std::string error;
    bool read = false;
    // A thread of its own in a UTS namespace of its own, so the machine keeps its name.
    std::thread([&] {
        // Namespace support, checked above, is taken as meaning unshare and sethostname are
        // allowed here.
        ASSERT_EQ(unshare(CLONE_NEWUTS), 0) << std::strerror(errno);
        ASSERT_EQ(sethostname(name.data(), name.size()), 0) << std::strerror(errno);
        // The reader runs on the thread that changed its UTS namespace, so it sees the new name.
        read = platform::CLinuxNetworkState().ReadCommonConfig(config, error);
    }).join();
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(config.hostName, name);
}

} // namespace
