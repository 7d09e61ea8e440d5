/*
 * Keeps routes, hosts and a neighbour table in memory behind one mutex. Each table operation
 * counts its call through Enter and fails when the test asks it to. Resolving learns a reachable
 * entry from the host list. The Set and Put methods shape the state a test starts from, and
 * Neighbours, Calls and Failures let it check what the code under test did.
 */
#include "tests/support/fakes/FakeNetworkTables.h"

#include <linux/neighbour.h>

#include <algorithm>

namespace platform {
namespace {

// Matches entries by address alone. Each add below first erases any entry for that address, so the
// table keeps at most one entry per address, whatever its interface.
auto SameAddress(std::uint32_t address) {
    return [address](const NeighbourEntry& entry) { return entry.address == address; };
}

} // namespace

void CFakeNetworkTables::SetRoutes(std::vector<RouteEntry> routes) {
    const std::lock_guard lock(m_mutex);
    m_routes = std::move(routes);
}

void CFakeNetworkTables::SetHost(std::uint32_t address, std::vector<std::uint8_t> mac) {
    const std::lock_guard lock(m_mutex);
    // With an empty mac no host answers, so ResolveNeighbour fails for this address unless a
    // reachable entry for it already exists.
    if (mac.empty()) {
        m_hosts.erase(address);
    } else {
        m_hosts[address] = std::move(mac);
    }
}

void CFakeNetworkTables::SetFailing(Operation operation, bool failing) {
    const std::lock_guard lock(m_mutex);
    if (failing) {
        m_failing.insert(operation);
    } else {
        m_failing.erase(operation);
    }
}

void CFakeNetworkTables::PutNeighbour(const NeighbourEntry& entry) {
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_neighbours, SameAddress(entry.address));
    m_neighbours.push_back(entry);
}

void CFakeNetworkTables::RemoveNeighbour(std::uint32_t address) {
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_neighbours, SameAddress(address));
}

std::vector<NeighbourEntry> CFakeNetworkTables::Neighbours() const {
    const std::lock_guard lock(m_mutex);
    return m_neighbours;
}

int CFakeNetworkTables::Calls(Operation operation) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_calls.find(operation);
    return found == m_calls.end() ? 0 : found->second;
}

int CFakeNetworkTables::Failures(Operation operation) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_failures.find(operation);
    return found == m_failures.end() ? 0 : found->second;
}

// Callers already hold m_mutex. The call is counted even when it is made to fail, so Calls minus
// Failures gives the calls that actually ran.
bool CFakeNetworkTables::Enter(Operation operation, std::string& error) {
    ++m_calls[operation];
    if (m_failing.contains(operation)) {
        ++m_failures[operation];
        error = "the test made this operation fail";
        return false;
    }
    return true;
}

bool CFakeNetworkTables::ReadRoutes(std::vector<RouteEntry>& routes, std::string& error) {
    const std::lock_guard lock(m_mutex);
    if (!Enter(Operation::ReadRoutes, error)) {
        return false;
    }
    routes = m_routes;
    return true;
}

bool CFakeNetworkTables::ReadNeighbours(std::vector<NeighbourEntry>& neighbours,
                                        std::string& error) {
    const std::lock_guard lock(m_mutex);
    if (!Enter(Operation::ReadNeighbours, error)) {
        return false;
    }
    neighbours = m_neighbours;
    return true;
}

bool CFakeNetworkTables::ResolveNeighbour(std::uint32_t address, int interfaceIndex,
                                          NeighbourEntry& entry, std::string& error) {
    const std::lock_guard lock(m_mutex);
    if (!Enter(Operation::Resolve, error)) {
        return false;
    }
    const auto known = std::find_if(m_neighbours.begin(), m_neighbours.end(), SameAddress(address));
    // Only a reachable entry is returned as it stands. An entry in any other state, permanent
    // included, is looked up again among the hosts and replaced.
    if (known != m_neighbours.end() && known->state == NUD_REACHABLE) {
        entry = *known;
        return true;
    }
    const auto host = m_hosts.find(address);
    if (host == m_hosts.end()) {
        error = "no host answers for the address";
        return false;
    }
    NeighbourEntry learned;
    learned.address = address;
    learned.interfaceIndex = interfaceIndex;
    learned.state = NUD_REACHABLE;
    // Copies at most the size of the entry's array, so a mac longer than the array is cut to that
    // length.
    learned.hardwareLength = std::min(host->second.size(), learned.hardwareAddress.size());
    std::copy_n(host->second.begin(), learned.hardwareLength, learned.hardwareAddress.begin());
    std::erase_if(m_neighbours, SameAddress(address));
    m_neighbours.push_back(learned);
    entry = learned;
    return true;
}

bool CFakeNetworkTables::DeleteNeighbour(const NeighbourEntry& entry, std::string& error) {
    const std::lock_guard lock(m_mutex);
    if (!Enter(Operation::Delete, error)) {
        return false;
    }
    // An address with no entry still succeeds, because erasing nothing is not treated as an error.
    std::erase_if(m_neighbours, SameAddress(entry.address));
    return true;
}

bool CFakeNetworkTables::AddPermanentNeighbour(const NeighbourEntry& entry, std::string& error) {
    const std::lock_guard lock(m_mutex);
    if (!Enter(Operation::Add, error)) {
        return false;
    }
    NeighbourEntry permanent = entry;
    // This overrides whatever state the caller's entry carried.
    permanent.state = NUD_PERMANENT;
    std::erase_if(m_neighbours, SameAddress(entry.address));
    m_neighbours.push_back(permanent);
    return true;
}

} // namespace platform
