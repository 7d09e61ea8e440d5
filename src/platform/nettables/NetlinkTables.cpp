/*
 * Turns the kernel's IPv4 route and neighbour dumps into RouteEntry and NeighbourEntry lists, and
 * maps neighbour states to ARP entry types. ReadRoutes and ReadNeighbours pass ReadTable a dump
 * request, the family AF_INET and a converter. Each converter takes one libnl object and returns
 * true without adding anything for an object it skips, or false with a reason in error for an
 * object it cannot read. Every libnl call goes through Nl(), so the shared library must already be
 * loaded.
 */
#include "platform/nettables/NetlinkTables.h"

#include "platform/nettables/NetlinkDump.h"
#include "platform/nettables/NetlinkLibrary.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netlink/addr.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>
#include <sys/socket.h>

#include <array>

namespace platform {
namespace {

// The gateway of a next hop: RTA_GATEWAY, or RTA_VIA, which may name an IPv6 address.
bool ReadGateway(rtnl_nexthop* hop, RouteEntry& entry, std::string& error) {
    // A via address that is IPv6 is kept as text; an IPv4 via, or no via at all, falls through to
    // the IPv4 reading below.
    const nl_addr* via = Nl().rtnlRouteNhGetVia(hop);
    if (via != nullptr && Nl().nlAddrGetFamily(via) == AF_INET6) {
        std::array<char, INET6_ADDRSTRLEN> text{};
        // Only a 16-byte address is formatted; INET6_ADDRSTRLEN leaves room for the longest IPv6
        // text and its terminator.
        if (Nl().nlAddrGetLen(via) != sizeof(in6_addr) ||
            inet_ntop(AF_INET6, Nl().nlAddrGetBinaryAddr(via), text.data(), text.size()) ==
                nullptr) {
            error = "the kernel listed a route whose IPv6 gateway cannot be read";
            return false;
        }
        entry.ipv6Gateway = text.data();
        return true;
    }
    if (!Ipv4Of(via != nullptr ? via : Nl().rtnlRouteNhGetGateway(hop), entry.gateway)) {
        error = "the kernel listed a route whose gateway is neither IPv4 nor IPv6";
        return false;
    }
    return true;
}

// Gives one RouteEntry per next hop, each a copy of the route's own fields. A route with no next
// hops gives a single entry with gateway and interfaceIndex 0. For example, a multipath route over
// two hops gives two entries with the same destination and metric. If a later hop fails, the
// entries already appended for earlier hops stay in entries.
bool ToRouteEntries(rtnl_route* route, std::vector<RouteEntry>& entries, std::string& error) {
    // Routes of other families or tables are skipped, not treated as errors.
    if (Nl().rtnlRouteGetFamily(route) != AF_INET ||
        Nl().rtnlRouteGetTable(route) != RT_TABLE_MAIN) {
        return true;
    }
    RouteEntry entry;
    const nl_addr* destination = Nl().rtnlRouteGetDst(route);
    // A route without a destination address gets prefix length 0.
    entry.prefixLength = destination == nullptr
                             ? 0
                             : static_cast<std::uint8_t>(Nl().nlAddrGetPrefixlen(destination));
    entry.type = Nl().rtnlRouteGetType(route);
    entry.protocol = Nl().rtnlRouteGetProtocol(route);
    entry.metric = Nl().rtnlRouteGetPriority(route);
    if (!Ipv4Of(destination, entry.destination)) {
        error = "the kernel listed an IPv4 route whose destination is not IPv4";
        return false;
    }
    const int hops = Nl().rtnlRouteGetNnexthops(route);
    if (hops == 0) {
        entries.push_back(std::move(entry));
        return true;
    }
    for (int n = 0; n < hops; ++n) {
        rtnl_nexthop* hop = Nl().rtnlRouteNexthopN(route, n);
        if (hop == nullptr) {
            error = "the kernel listed a route whose next hop cannot be read";
            return false;
        }
        RouteEntry through = entry;
        through.interfaceIndex = Nl().rtnlRouteNhGetIfindex(hop);
        if (!ReadGateway(hop, through, error)) {
            return false;
        }
        entries.push_back(std::move(through));
    }
    return true;
}

// Non-IPv4 neighbours are skipped. For an IPv4 one, both the address and the hardware address must
// be read, or the whole call fails.
bool ToNeighbourEntry(rtnl_neigh* neighbour, std::vector<NeighbourEntry>& entries,
                      std::string& error) {
    if (Nl().rtnlNeighGetFamily(neighbour) != AF_INET) {
        return true;
    }
    NeighbourEntry entry;
    entry.interfaceIndex = Nl().rtnlNeighGetIfindex(neighbour);
    entry.state = static_cast<std::uint16_t>(Nl().rtnlNeighGetState(neighbour));
    if (!Ipv4Of(Nl().rtnlNeighGetDst(neighbour), entry.address)) {
        error = "the kernel listed an IPv4 neighbour whose address is not IPv4";
        return false;
    }
    if (!HardwareOf(Nl().rtnlNeighGetLladdr(neighbour), entry.hardwareAddress,
                    entry.hardwareLength)) {
        error = "the kernel listed a neighbour whose hardware address is too long";
        return false;
    }
    entries.push_back(entry);
    return true;
}

} // namespace

bool ReadRoutes(std::vector<RouteEntry>& routes, std::string& error) {
    return ReadTable(RTM_GETROUTE, AF_INET, &ToRouteEntries, routes, error);
}

bool ReadNeighbours(std::vector<NeighbourEntry>& neighbours, std::string& error) {
    return ReadTable(RTM_GETNEIGH, AF_INET, &ToNeighbourEntry, neighbours, error);
}

int NeighbourType(std::uint16_t state) {
    constexpr int kOther = 1;
    constexpr int kInvalid = 2;
    constexpr int kDynamic = 3;
    constexpr int kStatic = 4;
    // The checks run from static down, so a state holding both the NUD_PERMANENT and NUD_FAILED
    // bits counts as static. NUD_NONE (0) falls through every test to 1.
    if ((state & (NUD_PERMANENT | NUD_NOARP)) != 0) {
        return kStatic;
    }
    if ((state & (NUD_FAILED | NUD_INCOMPLETE)) != 0) {
        return kInvalid;
    }
    if ((state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE)) != 0) {
        return kDynamic;
    }
    return kOther;
}

} // namespace platform
