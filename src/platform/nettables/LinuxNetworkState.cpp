/*
 * Builds CLinuxNetworkState's reports from netlink tables, sysfs, /etc/resolv.conf and the
 * environment. ReadCommonConfig, ReadAdapters, ReadArpTable, ReadInterfaceList and ReadRouteTable
 * fill a local result and move it into the caller's output only on success, so a failure leaves
 * that output as it was. Adapters combine each link with its first IPv4 address and its default
 * route, and their DHCP server comes from lease files. The ARP, interface and route reports
 * reshape netlink entries into rows, sorted where a report needs an order.
 */
#include "platform/nettables/LinuxNetworkState.h"

#include "platform/nettables/DhcpLeases.h"
#include "platform/nettables/Ipv4.h"
#include "platform/nettables/NetlinkInterfaces.h"
#include "platform/nettables/NetlinkTables.h"
#include "platform/nettables/ProxyEnvironment.h"
#include "platform/nettables/ReportCodes.h"
#include "platform/nettables/ResolverConfig.h"
#include "platform/nettables/SocketTables.h"
#include "platform/nettables/SysfsInterface.h"
#include "platform/system/BinaryFile.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <tuple>

namespace platform {
namespace {

constexpr const char* kResolverConfig = "/etc/resolv.conf";

// The gateway of the first default route through each interface, in the kernel's order.
std::string GatewayOf(const std::vector<RouteEntry>& routes, int index) {
    for (const RouteEntry& route : routes) {
        if (route.prefixLength == 0 && route.interfaceIndex == index && route.HasGateway()) {
            return route.gateway != 0 ? Ipv4Text(route.gateway) : route.ipv6Gateway;
        }
    }
    return {};
}

// ip neigh leaves out the entries of addresses that need no resolution (the loopback's
// 0.0.0.0, the multicast entries of tunnels): NUD_NOARP and no other state.
bool ShownByIpNeigh(const NeighbourEntry& neighbour) {
    // Only a state of exactly NUD_NOARP is dropped; NUD_NOARP combined with any other bit stays.
    return neighbour.state != NUD_NOARP;
}

// Uses the link's first IPv4 address in the order the kernel listed them. A non-permanent address
// is taken as leased by DHCP, and only then are lease files searched. A link with no IPv4 address
// keeps empty address, mask and DHCP fields.
AdapterInfo AdapterOf(const LinkEntry& link, const std::vector<AddressEntry>& addresses,
                      const std::vector<RouteEntry>& routes) {
    AdapterInfo adapter;
    adapter.interfaceIndex = link.index;
    adapter.name = link.name;
    adapter.description = InterfaceDescription(kSysClassNet, link.name, link.kind);
    adapter.hardwareAddress = link.hardwareAddress;
    adapter.gateway = GatewayOf(routes, link.index);
    const auto first = std::find_if(addresses.begin(), addresses.end(), [&](const auto& entry) {
        return entry.interfaceIndex == link.index;
    });
    if (first != addresses.end()) {
        adapter.ipAddress = Ipv4Text(first->address);
        adapter.ipMask = Ipv4Text(MaskOf(first->prefixLength));
        adapter.dhcpEnabled = !first->permanent;
        if (adapter.dhcpEnabled) {
            adapter.dhcpServer = FindDhcpServer(link.index, link.name, adapter.ipAddress);
        }
    }
    return adapter;
}

auto AddressKey(std::uint32_t address) {
    return ntohl(address);
}

} // namespace

bool CLinuxNetworkState::ReadCommonConfig(CommonConfig& config, std::string& error) const {
    // The kernel's longest name and the terminating zero.
    char host[HOST_NAME_MAX + 1] = {};
    // A failure here leaves config untouched.
    if (gethostname(host, sizeof host) != 0) {
        error = std::string("cannot read the host name: ") + std::generic_category().message(errno);
        return false;
    }
    ResolverConfig resolver;
    std::string leftOut;
    // False means the file could not be used at all; leftOut then holds the reason.
    if (!ReadResolverConfig(kResolverConfig, resolver, leftOut)) {
        error = leftOut;
        return false;
    }
    CommonConfig read;
    read.hostName = host;
    read.domainName = resolver.domain;
    // With no domain in resolv.conf, "box.example.org" yields the domain "example.org"; a host
    // name without a dot leaves it empty.
    if (const std::size_t dot = read.hostName.find('.');
        read.domainName.empty() && dot != std::string::npos) {
        read.domainName = read.hostName.substr(dot + 1);
    }
    read.dnsServers = std::move(resolver.nameServers);
    config = std::move(read);
    // On success leftOut names what of the resolver file was left out, so error can be set even
    // though true is answered.
    if (!leftOut.empty()) {
        error = leftOut;
    }
    return true;
}

bool CLinuxNetworkState::ReadAdapters(std::vector<AdapterInfo>& adapters,
                                      std::string& error) const {
    std::vector<LinkEntry> links;
    std::vector<AddressEntry> addresses;
    std::vector<RouteEntry> routes;
    // The first of the three reads to fail ends the call, with error set by that read.
    if (!ReadLinks(links, error) || !ReadIpv4Addresses(addresses, error) ||
        !ReadRoutes(routes, error)) {
        return false;
    }
    std::vector<AdapterInfo> read;
    for (const LinkEntry& link : links) {
        // Loopback links are left out of the adapters, though ReadInterfaceList still lists them.
        if (link.arphrd != ARPHRD_LOOPBACK) {
            read.push_back(AdapterOf(link, addresses, routes));
        }
    }
    adapters = std::move(read);
    return true;
}

bool CLinuxNetworkState::ReadInterface(int index, InterfaceRecord& record,
                                       std::string& error) const {
    char name[IF_NAMESIZE] = {};
    // An index that no interface holds ends here, before sysfs is read.
    if (if_indextoname(static_cast<unsigned>(index), name) == nullptr) {
        error = "no interface has index " + std::to_string(index) + ": " +
                std::generic_category().message(errno);
        return false;
    }
    return ReadSysfsInterface(kSysClassNet, name, index, record, error);
}

bool CLinuxNetworkState::ReadArpTable(std::vector<ArpRow>& rows, std::string& error) const {
    std::vector<NeighbourEntry> neighbours;
    if (!ReadNeighbours(neighbours, error)) {
        return false;
    }
    // Rows come out grouped by interface index, and by numeric address within each interface.
    std::sort(neighbours.begin(), neighbours.end(), [](const auto& left, const auto& right) {
        return std::make_tuple(left.interfaceIndex, AddressKey(left.address)) <
               std::make_tuple(right.interfaceIndex, AddressKey(right.address));
    });
    std::vector<ArpRow> read;
    read.reserve(neighbours.size());
    for (const NeighbourEntry& neighbour : neighbours) {
        if (!ShownByIpNeigh(neighbour)) {
            continue;
        }
        ArpRow row;
        row.address = neighbour.address;
        row.hardwareAddress.bytes = neighbour.hardwareAddress;
        row.hardwareAddress.length = neighbour.hardwareLength;
        // NeighbourType turns the kernel's neighbour state into the row's type.
        row.type = NeighbourType(neighbour.state);
        read.push_back(row);
    }
    rows = std::move(read);
    return true;
}

bool CLinuxNetworkState::ReadInterfaceList(std::vector<InterfaceRow>& rows,
                                           std::string& error) const {
    std::vector<LinkEntry> links;
    if (!ReadLinks(links, error)) {
        return false;
    }
    // Ordered by ascending interface index, whatever order netlink answered in.
    std::sort(links.begin(), links.end(),
              [](const auto& left, const auto& right) { return left.index < right.index; });
    std::vector<InterfaceRow> read;
    read.reserve(links.size());
    for (const LinkEntry& link : links) {
        read.push_back({link.index, InterfaceDescription(kSysClassNet, link.name, link.kind)});
    }
    rows = std::move(read);
    return true;
}

bool CLinuxNetworkState::ReadRouteTable(std::vector<RouteRow>& rows, std::string& error) const {
    std::vector<RouteEntry> routes;
    if (!ReadRoutes(routes, error)) {
        return false;
    }
    std::vector<RouteRow> read;
    read.reserve(routes.size());
    for (const RouteEntry& route : routes) {
        read.push_back({route.destination, MaskOf(route.prefixLength), route.gateway,
                        route.interfaceIndex, ReportRouteType(route.type, route.HasGateway()),
                        ReportRouteProtocol(route.protocol), route.ipv6Gateway});
    }
    rows = std::move(read);
    return true;
}

bool CLinuxNetworkState::ReadProxySetting(ProxySetting& setting, std::string& /*error*/) const {
    // The program never changes its environment, so reading it races with nothing.
    setting = ProxyFromEnvironment(
        [](const char* name) { return std::getenv(name); }); // NOLINT(concurrency-mt-unsafe)
    // Always answers true and leaves error untouched.
    return true;
}

bool CLinuxNetworkState::ReadTcpTable(std::vector<TcpRow>& rows, std::string& error) const {
    // Passes straight through to the socket-table reader, with its error.
    return ReadTcpSockets(rows, error);
}

bool CLinuxNetworkState::ReadUdpTable(std::vector<Endpoint>& rows, std::string& error) const {
    return ReadUdpSockets(rows, error);
}

} // namespace platform
