#pragma once

#include "arpguard/LocalIPMACCache.h"
#include "arpguard/PinRecord.h"
#include "arpguard/RemoteIPMACCache.h"
#include "platform/nettables/NetworkTables.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace arpguard {

// The lock that lets one guard run per network namespace, whichever program runs it.
inline constexpr const char* kGuardLockName = "vornctl-guard";

// The status values of Bind.
inline constexpr int kBindDone = 0;                // bound, or nothing to bind
inline constexpr int kBindRoutesUnreadable = 4097; // the routing table could not be read
inline constexpr int kBindResolveFailed = 4100;    // the gateway's address request failed
inline constexpr int kBindListFailed = -1;         // no usable list

// How one attempt, or one round of the worker, ended.
enum class BindOutcome {
    Bound,                // the gateway's entry holds the trusted address, pinned
    PrivateGateway,       // nothing is bound behind a gateway with a private address
    NoDefaultRoute,       // no route leads to a default gateway
    NoRecord,             // no cache has a pair for the gateway
    RecordsDisagree,      // the trusted address is not the one that answers
    ForeignEntry,         // a permanent entry that the guard did not write holds the gateway
    EntryNotWritten,      // the permanent entry could not be written
    EntryNotRemoved,      // the entry pinned before could not be removed
    RoutesUnreadable,     // status kBindRoutesUnreadable
    NeighboursUnreadable, // the neighbour table could not be read
    ResolveFailed,        // status kBindResolveFailed
    ListUnobtainable,     // status kBindListFailed: the server's list is missing or unusable
    Stopped,              // Stop came before the attempt ended; nothing was written
};

// The status of Bind for an attempt that ended with outcome: kBindRoutesUnreadable,
// kBindResolveFailed and kBindListFailed for those three, kBindDone for every other.
int BindStatus(BindOutcome outcome);

// What one attempt found.
struct BindRound {
    BindOutcome outcome = BindOutcome::NoDefaultRoute;
    std::uint32_t gateway = 0; // network byte order; 0 without a default route
    int interfaceIndex = 0;    // the default route's interface
    std::string error;         // why a step failed, in English; with Bound, what went wrong
                               // beside it (the cache not saved)
};

// The worker's pauses; tests shorten them.
struct GuardPeriods {
    std::chrono::milliseconds bound{10000};     // between checks of a pinned entry
    std::chrono::milliseconds unbound{60000};   // between attempts while nothing is pinned
    std::chrono::milliseconds unreadable{1000}; // before reading an unreadable table again
};

// The ARP binding guard: finds the default gateway (of the default route in use: the
// lowest metric), asks the network for its hardware address, and pins that address as a
// permanent neighbour entry when, and only when, the trusted IP-MAC pairs agree with it.
// The local cache is the trusted record; the server's list, which comes over plain HTTP,
// only adds pairs for addresses the local cache does not know. What it pinned is recorded
// beside the local cache (CPinRecord): the guard removes only that entry, and never
// touches a permanent entry that someone else wrote. A worker thread repeats this and
// watches the entry.
class CBindMAC {
public:
    // tables must outlive the guard. The pin record lives in the local cache's folder.
    CBindMAC(platform::CNetworkTables& tables, CLocalIPMACCache localCache,
             CRemoteIPMACCache remoteCache, GuardPeriods periods = {});
    // Ends the worker as Stop does, but leaves the entry in place.
    virtual ~CBindMAC();
    CBindMAC(const CBindMAC&) = delete;
    CBindMAC& operator=(const CBindMAC&) = delete;

    // Starts the worker: a round at once, then, while the entry is pinned, a check every
    // periods.bound that the entry, the default gateway in use with its interface, and the
    // records are still those pinned (when one is not, the entry is removed and a new
    // attempt made), and while nothing is pinned another attempt every periods.unbound. After each
    // round the observer, if any, hears how it ended, on the worker's thread. Answers 0, or -1 when
    // the worker is already running or cannot be made.
    int Start();

    // Ends the worker, waiting for the step it is in (each is bounded), and then Unbind:
    // once it returns the worker writes nothing more. Answers 0.
    int Stop();

    // Deletes the pinned entry (this run's, or the one the pin record names) when the table
    // still holds it as it was written, and the record; IsBound then reads false.
    void Unbind();

    // Whether the entry is pinned. Safe to call from any thread.
    [[nodiscard]] virtual bool IsBound() const;

    // One attempt, on the calling thread, with the worker not running: removes the entry
    // pinned before, then answers kBindDone (bound or nothing to bind),
    // kBindRoutesUnreadable, kBindResolveFailed or kBindListFailed. LastRound tells how it
    // ended.
    virtual int Bind();

    // How the last attempt ended; read it on the thread that made it.
    [[nodiscard]] const BindRound& LastRound() const { return m_lastRound; }

    // Set before Start.
    void SetRoundObserver(std::function<void(const BindRound&)> observer);

private:
    // How a step ends the attempt; empty when the attempt goes on.
    using Ending = std::optional<BindOutcome>;

    // One attempt, recorded in LastRound.
    BindOutcome Attempt(const std::stop_token& stop);
    // The steps of an attempt, up to the one that ends it.
    BindOutcome Steps(const std::stop_token& stop);
    // Removes the pinned entry as Unbind does; on failure answers why, the record staying.
    Ending RemovePin();
    // The entry pinned: this run's, else the one the pin record names.
    bool PinnedEntry(platform::NeighbourEntry& entry) const;
    // Goes on when the records vouch for live: the local cache's pair, or when it has none,
    // the pair the server's list adds to it.
    Ending CheckRecords(const std::stop_token& stop, const platform::NeighbourEntry& live);
    // Adds the server's list to the local cache when it has a pair for address.
    Ending TakeList(const std::stop_token& stop, std::uint32_t address);
    // The gateway to bind, into LastRound; the attempt ends when there is none.
    Ending FindDefaultGateway();
    // The gateway and interface of the default route in use: the lowest metric, the first
    // of equals. False when that route leads to no gateway.
    static bool RouteInUse(const std::vector<platform::RouteEntry>& routes, std::uint32_t& gateway,
                           int& interfaceIndex);
    static bool IsPrivateAddress(std::uint32_t address);
    // Goes on when no permanent entry that the guard did not write holds the gateway.
    Ending CheckForeignEntry();
    Ending ResolveMAC(platform::NeighbourEntry& live);
    // Whether cache vouches for live: it holds the same hardware address for the gateway.
    static bool Vouches(const CIPMACCache& cache, const platform::NeighbourEntry& live);
    static bool Holds(const std::vector<platform::NeighbourEntry>& neighbours,
                      const platform::NeighbourEntry& wanted);
    BindOutcome SetStaticEntry(const platform::NeighbourEntry& live);
    // Whether the entry, the gateway in use and the records are still those pinned. False
    // when the routing or neighbour table cannot be read.
    bool CheckBinding(bool& intact);
    bool RecordsStillVouch();
    void Run(const std::stop_token& stop);
    // False when the guard is stopped meanwhile.
    bool Pause(const std::stop_token& stop, std::chrono::milliseconds period);

    platform::CNetworkTables& m_tables;
    CLocalIPMACCache m_localCache;
    CRemoteIPMACCache m_remoteCache;
    CPinRecord m_pins;
    GuardPeriods m_periods;
    platform::NeighbourEntry m_row; // the entry last pinned
    std::atomic<bool> m_bBound{false};
    bool m_recordUnsaved = false; // the pair pinned came from a list that could not be saved
    BindRound m_lastRound;
    std::function<void(const BindRound&)> m_observer;
    std::mutex m_pauseMutex;
    std::condition_variable_any m_pause;
    std::jthread m_hThread; // last: ended before the members it uses go
};

} // namespace arpguard
