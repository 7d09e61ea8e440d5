#pragma once

#include <netlink/addr.h>
#include <netlink/attr.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/handlers.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/object.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>

#include <string>

namespace platform {

// The libnl functions that the network tables call, as pointers into the loaded library.
struct NetlinkFunctions {
    decltype(&nl_addr_build) nlAddrBuild = nullptr;
    decltype(&nl_addr_get_binary_addr) nlAddrGetBinaryAddr = nullptr;
    decltype(&nl_addr_get_family) nlAddrGetFamily = nullptr;
    decltype(&nl_addr_get_len) nlAddrGetLen = nullptr;
    decltype(&nl_addr_get_prefixlen) nlAddrGetPrefixlen = nullptr;
    decltype(&nl_addr_put) nlAddrPut = nullptr;
    decltype(&nl_cache_free) nlCacheFree = nullptr;
    decltype(&nl_cache_refill) nlCacheRefill = nullptr;
    decltype(&nl_connect) nlConnect = nullptr;
    decltype(&nl_geterror) nlGeterror = nullptr;
    decltype(&nl_msg_parse) nlMsgParse = nullptr;
    decltype(&nl_object_get) nlObjectGet = nullptr;
    decltype(&nl_object_put) nlObjectPut = nullptr;
    decltype(&nl_recvmsgs_default) nlRecvmsgsDefault = nullptr;
    decltype(&nl_send_simple) nlSendSimple = nullptr;
    decltype(&nl_socket_alloc) nlSocketAlloc = nullptr;
    decltype(&nl_socket_free) nlSocketFree = nullptr;
    decltype(&nl_socket_modify_cb) nlSocketModifyCb = nullptr;
    decltype(&nla_get_u8) nlaGetU8 = nullptr;
    decltype(&nlmsg_data) nlmsgData = nullptr;
    decltype(&nlmsg_hdr) nlmsgHdr = nullptr;
    decltype(&nlmsg_parse) nlmsgParse = nullptr;
    decltype(&rtnl_addr_get_family) rtnlAddrGetFamily = nullptr;
    decltype(&rtnl_addr_get_flags) rtnlAddrGetFlags = nullptr;
    decltype(&rtnl_addr_get_ifindex) rtnlAddrGetIfindex = nullptr;
    decltype(&rtnl_addr_get_local) rtnlAddrGetLocal = nullptr;
    decltype(&rtnl_addr_get_prefixlen) rtnlAddrGetPrefixlen = nullptr;
    decltype(&rtnl_link_get_addr) rtnlLinkGetAddr = nullptr;
    decltype(&rtnl_link_get_arptype) rtnlLinkGetArptype = nullptr;
    decltype(&rtnl_link_get_ifindex) rtnlLinkGetIfindex = nullptr;
    decltype(&rtnl_link_get_name) rtnlLinkGetName = nullptr;
    decltype(&rtnl_link_get_type) rtnlLinkGetType = nullptr;
    decltype(&rtnl_neigh_add) rtnlNeighAdd = nullptr;
    decltype(&rtnl_neigh_alloc) rtnlNeighAlloc = nullptr;
    decltype(&rtnl_neigh_alloc_cache) rtnlNeighAllocCache = nullptr;
    decltype(&rtnl_neigh_delete) rtnlNeighDelete = nullptr;
    decltype(&rtnl_neigh_get) rtnlNeighGet = nullptr;
    decltype(&rtnl_neigh_get_dst) rtnlNeighGetDst = nullptr;
    decltype(&rtnl_neigh_get_family) rtnlNeighGetFamily = nullptr;
    decltype(&rtnl_neigh_get_ifindex) rtnlNeighGetIfindex = nullptr;
    decltype(&rtnl_neigh_get_lladdr) rtnlNeighGetLladdr = nullptr;
    decltype(&rtnl_neigh_get_state) rtnlNeighGetState = nullptr;
    decltype(&rtnl_neigh_put) rtnlNeighPut = nullptr;
    decltype(&rtnl_neigh_set_dst) rtnlNeighSetDst = nullptr;
    decltype(&rtnl_neigh_set_family) rtnlNeighSetFamily = nullptr;
    decltype(&rtnl_neigh_set_flags) rtnlNeighSetFlags = nullptr;
    decltype(&rtnl_neigh_set_ifindex) rtnlNeighSetIfindex = nullptr;
    decltype(&rtnl_neigh_set_lladdr) rtnlNeighSetLladdr = nullptr;
    decltype(&rtnl_neigh_set_state) rtnlNeighSetState = nullptr;
    decltype(&rtnl_route_get_dst) rtnlRouteGetDst = nullptr;
    decltype(&rtnl_route_get_family) rtnlRouteGetFamily = nullptr;
    decltype(&rtnl_route_get_nnexthops) rtnlRouteGetNnexthops = nullptr;
    decltype(&rtnl_route_get_priority) rtnlRouteGetPriority = nullptr;
    decltype(&rtnl_route_get_protocol) rtnlRouteGetProtocol = nullptr;
    decltype(&rtnl_route_get_table) rtnlRouteGetTable = nullptr;
    decltype(&rtnl_route_get_type) rtnlRouteGetType = nullptr;
    decltype(&rtnl_route_nexthop_n) rtnlRouteNexthopN = nullptr;
    decltype(&rtnl_route_nh_get_gateway) rtnlRouteNhGetGateway = nullptr;
    decltype(&rtnl_route_nh_get_ifindex) rtnlRouteNhGetIfindex = nullptr;
    decltype(&rtnl_route_nh_get_via) rtnlRouteNhGetVia = nullptr;
};

// libnl loaded when a network table is first read or changed rather than at start: a
// connect, the most frequent run, reads none, and libnl with its route part would
// otherwise be loaded and bound, and its constructors run, before anything runs.
class CNetlinkLibrary {
public:
    // Loads the shared library called name (a soname such as "libnl-route-3.so.200", which
    // brings libnl-3 with it) and looks up every function of NetlinkFunctions. Once loaded,
    // the library stays for the rest of the process.
    explicit CNetlinkLibrary(const char* name);

    // The process's libnl-route-3.so.200, loaded by the first caller while later ones wait;
    // safe from any thread.
    static const CNetlinkLibrary& Shared();

    // Whether the library and all its functions were found; if not, Error() says why in
    // one English line.
    [[nodiscard]] bool Loaded() const { return m_error.empty(); }
    [[nodiscard]] const std::string& Error() const { return m_error; }

    // Every pointer is set when Loaded(); none may be called otherwise.
    [[nodiscard]] const NetlinkFunctions& Functions() const { return m_functions; }

private:
    NetlinkFunctions m_functions;
    std::string m_error;
};

// The functions of the shared library; only once CNetlinkLibrary::Shared().Loaded().
inline const NetlinkFunctions& Nl() {
    return CNetlinkLibrary::Shared().Functions();
}

} // namespace platform
