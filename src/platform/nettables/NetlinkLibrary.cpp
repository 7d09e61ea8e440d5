/*
 * Loads libnl-route at run time and looks up, by name, every libnl function that the netlink code
 * calls through Nl(). The constructor hands the library name and FindAll to LoadFunctions, passing
 * m_functions and m_error for it to fill. Shared builds one such instance for the whole process.
 * Callers check Loaded() first and, when it is false, copy Error() into their own error before any
 * function of the table is used, as DumpMessages and Connect do.
 */
#include "platform/nettables/NetlinkLibrary.h"

#include "platform/system/SharedLibrary.h"

namespace platform {
namespace {

// Each lookup runs only if all those before it succeeded. Because && stops at the first symbol
// that is not found, the error left is the one written by that lookup, and the members after it
// are never looked up. Adding a libnl call means adding its member to NetlinkFunctions and a line
// here with its exact exported symbol name; a function called through Nl() but left out of this
// chain is never looked up.
bool FindAll(void* library, const char* name, NetlinkFunctions& f, std::string& error) {
    // The order of the lines affects only which missing symbol is reported first, since the chain
    // stops there.
    return FindFunction(library, name, "nl_addr_build", f.nlAddrBuild, error) &&
           FindFunction(library, name, "nl_addr_get_binary_addr", f.nlAddrGetBinaryAddr, error) &&
           FindFunction(library, name, "nl_addr_get_family", f.nlAddrGetFamily, error) &&
           FindFunction(library, name, "nl_addr_get_len", f.nlAddrGetLen, error) &&
           FindFunction(library, name, "nl_addr_get_prefixlen", f.nlAddrGetPrefixlen, error) &&
           FindFunction(library, name, "nl_addr_put", f.nlAddrPut, error) &&
           FindFunction(library, name, "nl_cache_free", f.nlCacheFree, error) &&
           FindFunction(library, name, "nl_cache_refill", f.nlCacheRefill, error) &&
           FindFunction(library, name, "nl_connect", f.nlConnect, error) &&
           FindFunction(library, name, "nl_geterror", f.nlGeterror, error) &&
           FindFunction(library, name, "nl_msg_parse", f.nlMsgParse, error) &&
           FindFunction(library, name, "nl_object_get", f.nlObjectGet, error) &&
           FindFunction(library, name, "nl_object_put", f.nlObjectPut, error) &&
           FindFunction(library, name, "nl_recvmsgs_default", f.nlRecvmsgsDefault, error) &&
           FindFunction(library, name, "nl_send_simple", f.nlSendSimple, error) &&
           FindFunction(library, name, "nl_socket_alloc", f.nlSocketAlloc, error) &&
           FindFunction(library, name, "nl_socket_free", f.nlSocketFree, error) &&
           FindFunction(library, name, "nl_socket_modify_cb", f.nlSocketModifyCb, error) &&
           FindFunction(library, name, "nla_get_u8", f.nlaGetU8, error) &&
           FindFunction(library, name, "nlmsg_data", f.nlmsgData, error) &&
           FindFunction(library, name, "nlmsg_hdr", f.nlmsgHdr, error) &&
           FindFunction(library, name, "nlmsg_parse", f.nlmsgParse, error) &&
           FindFunction(library, name, "rtnl_addr_get_family", f.rtnlAddrGetFamily, error) &&
           FindFunction(library, name, "rtnl_addr_get_flags", f.rtnlAddrGetFlags, error) &&
           FindFunction(library, name, "rtnl_addr_get_ifindex", f.rtnlAddrGetIfindex, error) &&
           FindFunction(library, name, "rtnl_addr_get_local", f.rtnlAddrGetLocal, error) &&
           FindFunction(library, name, "rtnl_addr_get_prefixlen", f.rtnlAddrGetPrefixlen, error) &&
           FindFunction(library, name, "rtnl_link_get_addr", f.rtnlLinkGetAddr, error) &&
           FindFunction(library, name, "rtnl_link_get_arptype", f.rtnlLinkGetArptype, error) &&
           FindFunction(library, name, "rtnl_link_get_ifindex", f.rtnlLinkGetIfindex, error) &&
           FindFunction(library, name, "rtnl_link_get_name", f.rtnlLinkGetName, error) &&
           FindFunction(library, name, "rtnl_link_get_type", f.rtnlLinkGetType, error) &&
           FindFunction(library, name, "rtnl_neigh_add", f.rtnlNeighAdd, error) &&
           FindFunction(library, name, "rtnl_neigh_alloc", f.rtnlNeighAlloc, error) &&
           FindFunction(library, name, "rtnl_neigh_alloc_cache", f.rtnlNeighAllocCache, error) &&
           FindFunction(library, name, "rtnl_neigh_delete", f.rtnlNeighDelete, error) &&
           FindFunction(library, name, "rtnl_neigh_get", f.rtnlNeighGet, error) &&
           FindFunction(library, name, "rtnl_neigh_get_dst", f.rtnlNeighGetDst, error) &&
           FindFunction(library, name, "rtnl_neigh_get_family", f.rtnlNeighGetFamily, error) &&
           FindFunction(library, name, "rtnl_neigh_get_ifindex", f.rtnlNeighGetIfindex, error) &&
           FindFunction(library, name, "rtnl_neigh_get_lladdr", f.rtnlNeighGetLladdr, error) &&
           FindFunction(library, name, "rtnl_neigh_get_state", f.rtnlNeighGetState, error) &&
           FindFunction(library, name, "rtnl_neigh_put", f.rtnlNeighPut, error) &&
           FindFunction(library, name, "rtnl_neigh_set_dst", f.rtnlNeighSetDst, error) &&
           FindFunction(library, name, "rtnl_neigh_set_family", f.rtnlNeighSetFamily, error) &&
           FindFunction(library, name, "rtnl_neigh_set_flags", f.rtnlNeighSetFlags, error) &&
           FindFunction(library, name, "rtnl_neigh_set_ifindex", f.rtnlNeighSetIfindex, error) &&
           FindFunction(library, name, "rtnl_neigh_set_lladdr", f.rtnlNeighSetLladdr, error) &&
           FindFunction(library, name, "rtnl_neigh_set_state", f.rtnlNeighSetState, error) &&
           FindFunction(library, name, "rtnl_route_get_dst", f.rtnlRouteGetDst, error) &&
           FindFunction(library, name, "rtnl_route_get_family", f.rtnlRouteGetFamily, error) &&
           FindFunction(library, name, "rtnl_route_get_nnexthops", f.rtnlRouteGetNnexthops,
                        error) &&
           FindFunction(library, name, "rtnl_route_get_priority", f.rtnlRouteGetPriority, error) &&
           FindFunction(library, name, "rtnl_route_get_protocol", f.rtnlRouteGetProtocol, error) &&
           FindFunction(library, name, "rtnl_route_get_table", f.rtnlRouteGetTable, error) &&
           FindFunction(library, name, "rtnl_route_get_type", f.rtnlRouteGetType, error) &&
           FindFunction(library, name, "rtnl_route_nexthop_n", f.rtnlRouteNexthopN, error) &&
           FindFunction(library, name, "rtnl_route_nh_get_gateway", f.rtnlRouteNhGetGateway,
                        error) &&
           FindFunction(library, name, "rtnl_route_nh_get_ifindex", f.rtnlRouteNhGetIfindex,
                        error) &&
           FindFunction(library, name, "rtnl_route_nh_get_via", f.rtnlRouteNhGetVia, error);
}

} // namespace

CNetlinkLibrary::CNetlinkLibrary(const char* name) {
    // Never closed once in use: libnl keeps process-wide caches of its object types.
    LoadFunctions(name, "libnl", &FindAll, m_functions, m_error);
}

const CNetlinkLibrary& CNetlinkLibrary::Shared() {
    // A function-local static: C++ initializes it once, on the first call, even when several
    // threads call Shared at the same moment. Every later call returns the same object, so a load
    // that failed stays failed for the rest of the process. The library is named by its versioned
    // file name, so loading it does not depend on an unversioned development link being installed.
    static const CNetlinkLibrary library("libnl-route-3.so.200");
    return library;
}

} // namespace platform
