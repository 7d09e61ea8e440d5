/*
 * Pins the default gateway's hardware address as a permanent neighbour entry, after checking it
 * against trusted IP-MAC pairs. An attempt runs its steps in a fixed order: drop the earlier pin,
 * find the gateway of the lowest-metric default route, refuse a permanent entry someone else
 * wrote, resolve the live address, check the records, then write. Each step answers an Ending that
 * is empty to go on, or holds the outcome that ends the attempt. The worker thread repeats
 * attempts and checks an entry that is already pinned, and reports each round to the observer. The
 * pin record is saved before the entry is written, so a later run can remove only the guard's own
 * entry.
 */
#include "arpguard/BindMAC.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <utility>

namespace arpguard {

// Only three outcomes map to nonzero statuses. NoRecord, RecordsDisagree, Stopped and every other
// outcome give kBindDone.
int BindStatus(BindOutcome outcome) {
    switch (outcome) {
    case BindOutcome::RoutesUnreadable:
        return kBindRoutesUnreadable;
    case BindOutcome::ResolveFailed:
        return kBindResolveFailed;
    case BindOutcome::ListUnobtainable:
        return kBindListFailed;
    default:
        return kBindDone;
    }
}

// m_pins is built from m_localCache, not from the moved-from argument. This works because members
// initialise in declaration order, and m_localCache is declared before m_pins.
CBindMAC::CBindMAC(platform::CNetworkTables& tables, CLocalIPMACCache localCache,
                   CRemoteIPMACCache remoteCache, GuardPeriods periods)
    : m_tables(tables), m_localCache(std::move(localCache)), m_remoteCache(std::move(remoteCache)),
      m_pins(m_localCache.FilePath().parent_path()), m_periods(periods) {}

CBindMAC::~CBindMAC() = default;

void CBindMAC::SetRoundObserver(std::function<void(const BindRound&)> observer) {
    m_observer = std::move(observer);
}

// The std::jthread constructor throws std::system_error when no thread can be started, so that
// case answers -1.
int CBindMAC::Start() {
    if (m_hThread.joinable()) {
        return -1;
    }
    try {
        m_hThread = std::jthread([this](const std::stop_token& stop) { Run(stop); });
    } catch (const std::system_error&) {
        return -1;
    }
    return 0;
}

// request_stop wakes a waiting Pause through its stop token. The worker is joined before Unbind,
// so only the calling thread touches the table afterwards.
int CBindMAC::Stop() {
    if (m_hThread.joinable()) {
        m_hThread.request_stop();
        m_hThread.join();
    }
    Unbind();
    return 0;
}

void CBindMAC::Unbind() {
    RemovePin();
}

// The pin record on disk is the fallback, so an entry left by an earlier run that was killed is
// still found and removed.
bool CBindMAC::PinnedEntry(platform::NeighbourEntry& entry) const {
    if (m_bBound) {
        entry = m_row;
        return true;
    }
    return m_pins.Load(entry);
}

// When no pin is known, the guard is simply unbound. When a step fails, m_bBound keeps its value
// and the record stays for the next try. An entry whose state, address or hardware address has
// changed since pinning is left in the table, but its record is still removed.
CBindMAC::Ending CBindMAC::RemovePin() {
    platform::NeighbourEntry pinned;
    if (!PinnedEntry(pinned)) {
        m_bBound = false;
        return std::nullopt;
    }
    std::vector<platform::NeighbourEntry> neighbours;
    if (!m_tables.ReadNeighbours(neighbours, m_lastRound.error)) {
        return BindOutcome::NeighboursUnreadable;
    }
    // An entry changed since it was written is no longer the guard's.
    if (Holds(neighbours, pinned) && !m_tables.DeleteNeighbour(pinned, m_lastRound.error)) {
        return BindOutcome::EntryNotRemoved;
    }
    if (!m_pins.Remove()) {
        m_lastRound.error = "the pin record could not be removed";
        return BindOutcome::EntryNotRemoved;
    }
    m_bBound = false;
    return std::nullopt;
}

bool CBindMAC::IsBound() const {
    return m_bBound;
}

// A default-constructed stop_token can never be stopped, so a Bind attempt never ends as Stopped.
int CBindMAC::Bind() {
    return BindStatus(Attempt(std::stop_token()));
}

// The round is reset first, so the gateway and error of a previous attempt do not leak into this
// one.
BindOutcome CBindMAC::Attempt(const std::stop_token& stop) {
    m_lastRound = BindRound{};
    m_lastRound.outcome = Steps(stop);
    return m_lastRound.outcome;
}

// Stop is checked just before writing, so a stop that came while the list loaded leaves nothing
// written.
BindOutcome CBindMAC::Steps(const std::stop_token& stop) {
    // After a failed removal the guard counts as unbound. The worker then retries the whole
    // attempt every unbound period.
    if (const Ending failure = RemovePin()) {
        m_bBound = false;
        return *failure;
    }
    if (const Ending ending = FindDefaultGateway()) {
        return *ending;
    }
    if (const Ending ending = CheckForeignEntry()) {
        return *ending;
    }
    platform::NeighbourEntry live;
    if (const Ending ending = ResolveMAC(live)) {
        return *ending;
    }
    if (const Ending ending = CheckRecords(stop, live)) {
        return *ending;
    }
    if (stop.stop_requested()) {
        return BindOutcome::Stopped;
    }
    return SetStaticEntry(live);
}

// The cache file is reloaded on each attempt to pick up outside changes. For example, if the local
// cache holds the gateway with a different MAC, the result is RecordsDisagree without consulting
// the server. If neither cache has the gateway, the result is NoRecord.
CBindMAC::Ending CBindMAC::CheckRecords(const std::stop_token& stop,
                                        const platform::NeighbourEntry& live) {
    m_recordUnsaved = false;
    m_localCache.Load();
    // The local record, once there, decides: only a record of its own replaces it.
    if (!m_localCache.Holds(live.address)) {
        if (const Ending ending = TakeList(stop, live.address)) {
            return ending;
        }
        if (!m_localCache.Holds(live.address)) {
            return BindOutcome::NoRecord;
        }
    }
    return Vouches(m_localCache, live) ? Ending() : BindOutcome::RecordsDisagree;
}

// A failed load ends as Stopped when a stop caused it, else as ListUnobtainable with the cache's
// error. A list without the address merges nothing, and CheckRecords then ends as NoRecord.
CBindMAC::Ending CBindMAC::TakeList(const std::stop_token& stop, std::uint32_t address) {
    if (m_remoteCache.Load(stop) != 0) {
        if (stop.stop_requested()) {
            return BindOutcome::Stopped;
        }
        m_lastRound.error = m_remoteCache.LastError();
        return BindOutcome::ListUnobtainable;
    }
    if (!m_remoteCache.Holds(address)) {
        return std::nullopt;
    }
    // The pair vouches from memory when the file cannot take it: pinning does not wait
    // for the disk.
    if (m_localCache.MergeList(m_remoteCache) != 0 || m_localCache.Save() != 0) {
        m_recordUnsaved = true;
        m_lastRound.error = "the IP-MAC cache could not be saved";
    }
    return std::nullopt;
}

// The gateway and interface written into m_lastRound feed the later steps and the observer.
CBindMAC::Ending CBindMAC::FindDefaultGateway() {
    std::vector<platform::RouteEntry> routes;
    if (!m_tables.ReadRoutes(routes, m_lastRound.error)) {
        return BindOutcome::RoutesUnreadable;
    }
    RouteInUse(routes, m_lastRound.gateway, m_lastRound.interfaceIndex);
    if (m_lastRound.gateway == 0) {
        return BindOutcome::NoDefaultRoute;
    }
    if (IsPrivateAddress(m_lastRound.gateway)) {
        return BindOutcome::PrivateGateway;
    }
    return std::nullopt;
}

// The strict < keeps the first route among equal metrics. For default routes with metrics 100, 50,
// 50, the second is chosen. A type other than RTN_UNICAST, such as a blackhole or unreachable
// route, yields gateway 0.
bool CBindMAC::RouteInUse(const std::vector<platform::RouteEntry>& routes, std::uint32_t& gateway,
                          int& interfaceIndex) {
    // The kernel lists default routes by metric and takes the first of the lowest.
    const platform::RouteEntry* inUse = nullptr;
    for (const platform::RouteEntry& route : routes) {
        if (route.destination == 0 && route.prefixLength == 0 &&
            (inUse == nullptr || route.metric < inUse->metric)) {
            inUse = &route;
        }
    }
    // A route without a next hop, or one that drops the traffic, leads to no gateway.
    if (inUse == nullptr || inUse->gateway == 0 || inUse->type != RTN_UNICAST) {
        gateway = 0;
        interfaceIndex = 0;
        return false;
    }
    gateway = inUse->gateway;
    interfaceIndex = inUse->interfaceIndex;
    return true;
}

bool CBindMAC::IsPrivateAddress(std::uint32_t address) {
    std::array<std::uint8_t, 4> octets{};
    std::memcpy(octets.data(), &address, octets.size());
    return octets[0] == 10 || (octets[0] == 172 && octets[1] >= 16 && octets[1] <= 31) ||
           (octets[0] == 192 && octets[1] == 168);
}

// Only a permanent entry for the same address on the same interface counts as foreign.
CBindMAC::Ending CBindMAC::CheckForeignEntry() {
    std::vector<platform::NeighbourEntry> neighbours;
    if (!m_tables.ReadNeighbours(neighbours, m_lastRound.error)) {
        return BindOutcome::NeighboursUnreadable;
    }
    // The guard's own entry is gone by now: a permanent one is an administrator's, and an
    // address request would turn it into a learned one.
    const bool foreign =
        std::any_of(neighbours.begin(), neighbours.end(), [this](const auto& entry) {
            return entry.address == m_lastRound.gateway &&
                   entry.interfaceIndex == m_lastRound.interfaceIndex &&
                   (entry.state & NUD_PERMANENT) != 0;
        });
    return foreign ? BindOutcome::ForeignEntry : Ending();
}

CBindMAC::Ending CBindMAC::ResolveMAC(platform::NeighbourEntry& live) {
    if (!m_tables.ResolveNeighbour(m_lastRound.gateway, m_lastRound.interfaceIndex, live,
                                   m_lastRound.error)) {
        return BindOutcome::ResolveFailed;
    }
    return std::nullopt;
}

// Lookup answers 0 when the address is found. The lengths must match before the first length bytes
// are compared.
bool CBindMAC::Vouches(const CIPMACCache& cache, const platform::NeighbourEntry& live) {
    std::array<std::uint8_t, kMaxMACLength> mac{};
    std::uint32_t length = 0;
    return cache.Lookup(live.address, mac, length) == 0 && length == live.hardwareLength &&
           std::equal(mac.begin(), mac.begin() + length, live.hardwareAddress.begin());
}

// States are compared through platform::NeighbourType, not as raw values. The hardware bytes are
// compared only up to the length, which must already be equal.
bool CBindMAC::Holds(const std::vector<platform::NeighbourEntry>& neighbours,
                     const platform::NeighbourEntry& wanted) {
    return std::any_of(neighbours.begin(), neighbours.end(), [&wanted](const auto& entry) {
        return entry.interfaceIndex == wanted.interfaceIndex && entry.address == wanted.address &&
               platform::NeighbourType(entry.state) == platform::NeighbourType(wanted.state) &&
               entry.hardwareLength == wanted.hardwareLength &&
               std::equal(entry.hardwareAddress.begin(),
                          entry.hardwareAddress.begin() + entry.hardwareLength,
                          wanted.hardwareAddress.begin());
    });
}

// m_row is set before the write, but it is read only once m_bBound is true, so a failed write
// leaves it unused.
BindOutcome CBindMAC::SetStaticEntry(const platform::NeighbourEntry& live) {
    platform::NeighbourEntry row = live;
    row.state = NUD_PERMANENT;
    // Recorded first: a run killed right after writing the entry still leaves its record.
    if (!m_pins.Save(row)) {
        m_lastRound.error = "the pinned entry could not be recorded";
        return BindOutcome::EntryNotWritten;
    }
    m_row = row;
    // Written over the learned entry in one step, so that no answer slips in between.
    if (!m_tables.AddPermanentNeighbour(m_row, m_lastRound.error)) {
        // The failure to report is the entry's; a record left behind names an entry that
        // is not there.
        [[maybe_unused]] const bool removed = m_pins.Remove();
        return BindOutcome::EntryNotWritten;
    }
    m_bBound = true;
    return BindOutcome::Bound;
}

// A local error string is used, so a failed check does not overwrite the last attempt's error that
// the observer reports. The conditions short-circuit: a changed route skips the neighbour and
// record checks.
bool CBindMAC::CheckBinding(bool& intact) {
    std::vector<platform::RouteEntry> routes;
    std::vector<platform::NeighbourEntry> neighbours;
    std::string error;
    if (!m_tables.ReadRoutes(routes, error) || !m_tables.ReadNeighbours(neighbours, error)) {
        return false;
    }
    std::uint32_t gateway = 0;
    int interfaceIndex = 0;
    intact = RouteInUse(routes, gateway, interfaceIndex) && gateway == m_row.address &&
             interfaceIndex == m_row.interfaceIndex && Holds(neighbours, m_row) &&
             RecordsStillVouch();
    return true;
}

// The file is reloaded each check, so an edit or removal made while the entry is pinned is noticed
// within one bound period.
bool CBindMAC::RecordsStillVouch() {
    m_localCache.Load();
    // A record removed since (a new start after a change of router) no longer vouches,
    // unless the pair came from a list that the file could not take.
    if (!m_localCache.Holds(m_row.address)) {
        return m_recordUnsaved;
    }
    return Vouches(m_localCache, m_row);
}

// The first round attempts at once because nothing is pinned yet. An intact binding makes no new
// attempt, so the observer hears the last attempt's round again. A broken binding goes through
// Attempt, whose RemovePin deletes the old entry first.
void CBindMAC::Run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        if (IsBound()) {
            bool intact = false;
            // An unreadable table is read again after a pause, not at once.
            if (!CheckBinding(intact)) {
                if (!Pause(stop, m_periods.unreadable)) {
                    return;
                }
                continue;
            }
            if (!intact) {
                Attempt(stop);
            }
        } else {
            Attempt(stop);
        }
        // A stop during the round skips the observer, so it never hears a round cut short.
        if (stop.stop_requested()) {
            return;
        }
        if (m_observer) {
            m_observer(m_lastRound);
        }
        if (!Pause(stop, IsBound() ? m_periods.bound : m_periods.unbound)) {
            return;
        }
    }
}

// The predicate is always false, so the wait ends only on timeout or on a stop request. Spurious
// wakeups just wait again.
bool CBindMAC::Pause(const std::stop_token& stop, std::chrono::milliseconds period) {
    std::unique_lock lock(m_pauseMutex);
    m_pause.wait_for(lock, stop, period, [] { return false; });
    return !stop.stop_requested();
}

} // namespace arpguard
