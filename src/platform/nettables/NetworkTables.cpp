/*
 * Implements CSystemNetworkTables by passing each call straight to the namespace-level function of
 * the same name, which does the netlink work.
 */
#include "platform/nettables/NetworkTables.h"

#include "platform/nettables/NeighbourControl.h"

namespace platform {

// The platform:: qualification is needed: unqualified, the name would find this member in class
// scope, and the call would recurse forever.
bool CSystemNetworkTables::ReadRoutes(std::vector<RouteEntry>& routes, std::string& error) {
    return platform::ReadRoutes(routes, error);
}

bool CSystemNetworkTables::ReadNeighbours(std::vector<NeighbourEntry>& neighbours,
                                          std::string& error) {
    return platform::ReadNeighbours(neighbours, error);
}

bool CSystemNetworkTables::ResolveNeighbour(std::uint32_t address, int interfaceIndex,
                                            NeighbourEntry& entry, std::string& error) {
    return platform::ResolveNeighbour(address, interfaceIndex, entry, error);
}

bool CSystemNetworkTables::DeleteNeighbour(const NeighbourEntry& entry, std::string& error) {
    return platform::DeleteNeighbour(entry, error);
}

bool CSystemNetworkTables::AddPermanentNeighbour(const NeighbourEntry& entry, std::string& error) {
    return platform::AddPermanentNeighbour(entry, error);
}

} // namespace platform
