/*
 * Looks up host names through a CHostResolver built over the configured name servers on each call,
 * and keeps the first IPv4 address among its answers. SystemHostLookup hands out one shared
 * instance that asks the system's name servers.
 */
#include "platform/netio/SystemHostLookup.h"

#include "platform/netio/HostResolver.h"

#include <arpa/inet.h>

#include <chrono>

namespace platform {
namespace {

// Two tries of one name server, so that a dead one costs seconds, not minutes.
constexpr std::chrono::seconds kLookupTimeout{4};

} // namespace

ResolvedHost CSystemHostLookup::ResolveIPv4(const std::string& host, const CStopWaker& waker) {
    const CHostResolver resolver(m_nameServers);
    std::vector<std::string> addresses;
    std::string error;
    const CHostResolver::Result result =
        resolver.Resolve(host, kLookupTimeout, addresses, error, &waker);
    // A stop wins over any addresses already gathered.
    if (result == CHostResolver::Result::Stopped) {
        return {ResolvedHost::Status::Stopped, 0};
    }
    ResolvedHost resolved;
    // Entries that are not IPv4 are skipped; if none parses, the default-constructed ResolvedHost
    // is answered unchanged.
    for (const std::string& address : addresses) {
        if (inet_pton(AF_INET, address.c_str(), &resolved.address) == 1) {
            resolved.status = ResolvedHost::Status::Resolved;
            break;
        }
    }
    return resolved;
}

// A function-local static, built once at the first call; the language makes that first
// construction thread-safe.
CHostLookup& SystemHostLookup() {
    static CSystemHostLookup lookup;
    return lookup;
}

} // namespace platform
