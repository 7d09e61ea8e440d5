/*
 * Registers the guard subcommand and runs it. Run goes through fixed gates: permission to change
 * the neighbour table, the outgoing choice, the namespace lock, then blocking the stop signals.
 * Only after those does it build a CBindMAC from the system tables, the local record and the
 * gateway server's list. With --once it makes one Bind, prints LastRound and maps its outcome to
 * an exit status. Otherwise Watch installs an observer that prints changed round lines, starts the
 * worker, waits for a signal and stops it.
 */
#include "cli/GuardCommand.h"

#include "arpguard/BindMAC.h"
#include "cli/CommandContext.h"
#include "platform/nettables/NeighbourControl.h"
#include "platform/nettables/NetworkTables.h"
#include "platform/system/NamespaceLock.h"
#include "platform/system/StopSignals.h"

#include <CLI/CLI.hpp>
#include <string>
#include <utility>

namespace cli {
namespace {

using arpguard::BindOutcome;

// Shown under the subcommand's help; the numbers match the kExitGuard constants in GuardCommand.h.
constexpr const char* kFooter = R"(Exit status:
  0  the gateway is pinned (with --once), or the guard was stopped by a signal
  1  the process may not change the neighbour table (it needs CAP_NET_ADMIN over
     the network namespace)
  3  the attempt ended without pinning: private gateway, no default route, no
     record of the gateway, the records disagree with its answer, or someone
     else's permanent entry holds it
  4  a step failed: routing or neighbour table, address request, list or entry
  5  another guard runs in this network namespace)";

// One guard per network namespace: a second would undo the first one's entry.

// Why a round pinned nothing, and whether that is a failed step rather than an answer.
struct Reason {
    // Empty for Bound and Stopped, which print no reason.
    const char* text;
    // Chooses the exit status: true gives kExitGuardStepFailed (4), false gives
    // kExitGuardNotPinned (3).
    bool failedStep;
};

Reason ReasonOf(BindOutcome outcome) {
    switch (outcome) {
    case BindOutcome::Bound:
    case BindOutcome::Stopped:
        return {"", false};
    case BindOutcome::PrivateGateway:
        return {"private gateway", false};
    case BindOutcome::NoDefaultRoute:
        return {"no default route", false};
    case BindOutcome::NoRecord:
        return {"no record", false};
    case BindOutcome::RecordsDisagree:
        return {"records disagree", false};
    case BindOutcome::ForeignEntry:
        return {"someone else's permanent entry", false};
    case BindOutcome::EntryNotWritten:
        return {"neighbour entry not written", true};
    case BindOutcome::EntryNotRemoved:
        return {"entry pinned before not removed", true};
    case BindOutcome::RoutesUnreadable:
        return {"routing table unreadable", true};
    case BindOutcome::NeighboursUnreadable:
        return {"neighbour table unreadable", true};
    case BindOutcome::ResolveFailed:
        return {"no answer to the address request", true};
    case BindOutcome::ListUnobtainable:
        return {"list unobtainable", true};
    }
    // Reached only for a value outside the listed enumerators; it counts as a failed step, so the
    // exit status is 4.
    return {"unknown", true};
}

// "gateway 203.0.113.1 on eth0: bound", or ": not bound: WHY (DETAIL)".
std::string RoundLine(const arpguard::BindRound& round) {
    std::string line = "gateway ";
    // A gateway of 0 means none was found, so "none" is printed and no interface name is looked
    // up.
    line += round.gateway == 0 ? std::string("none")
                               : arpguard::DottedIP(round.gateway) + " on " +
                                     platform::InterfaceName(round.interfaceIndex);
    if (round.outcome == BindOutcome::Bound) {
        line += ": bound";
    } else {
        line.append(": not bound: ").append(ReasonOf(round.outcome).text);
    }
    // The round's detail follows in parentheses, as in "gateway none: not bound: no default route
    // (DETAIL)".
    if (!round.error.empty()) {
        line.append(" (").append(round.error).append(")");
    }
    return line;
}

// Only Bound gives 0; every other outcome, Stopped included, goes through ReasonOf. For example,
// ResolveFailed has failedStep true and gives 4, and NoRecord gives 3.
int ExitStatus(BindOutcome outcome) {
    if (outcome == BindOutcome::Bound) {
        return 0;
    }
    return ReasonOf(outcome).failedStep ? kExitGuardStepFailed : kExitGuardNotPinned;
}

void PrintLine(std::FILE* out, const std::string& line) {
    std::fprintf(out, "%s\n", line.c_str());
    // Flushed at once, because the guard runs for long and its output may go to a pipe or a log.
    std::fflush(out);
}

// Takes the one guard's lock; answers 0, or says why not and answers the exit status.
int TakeLock(platform::CNamespaceLock& lock, const CCommandContext& context) {
    // Acquire sets held when the lock is already taken by another guard.
    bool held = false;
    std::string error;
    if (lock.Acquire(arpguard::kGuardLockName, held, error)) {
        return 0;
    }
    // held separates contention (exit 5, fixed message) from a failure to take the lock (exit 4,
    // Acquire's own error text).
    return context.Fail(held ? kExitGuardRunning : kExitGuardStepFailed,
                        held ? "another guard runs in this network namespace" : error);
}

// Runs the worker until a stop signal, printing a line for each change, not for every
// round that finds the same.
int Watch(arpguard::CBindMAC& guard, const CCommandContext& context,
          platform::CStopSignals& signals) {
    // last lives inside the mutable lambda and starts empty; RoundLine never answers an empty
    // line, so the first round is always printed. The observer keeps a reference to context, which
    // outlives the guard.
    guard.SetRoundObserver(
        [&context, last = std::string()](const arpguard::BindRound& round) mutable {
            if (std::string line = RoundLine(round); line != last) {
                PrintLine(context.Out(), line);
                last = std::move(line);
            }
        });
    // Any nonzero answer from Start is a failed step.
    if (guard.Start() != 0) {
        return context.Fail(kExitGuardStepFailed, "cannot start the guard's worker");
    }
    // Blocks until SIGINT or SIGTERM; the signals were held before Start, so the worker does not
    // take them.
    signals.Wait();
    guard.Stop();
    // The exit status is 0 after a stop, whatever the last round found.
    return 0;
}

} // namespace

CLI::App* CGuardCommand::Register(CLI::App& parent) {
    CLI::App* command = parent.add_subcommand(
        "guard", "Pin the default gateway's ARP entry when its records vouch for it.");
    // m_once is read by Run after parsing.
    command->add_flag("--once", m_once, "make one attempt and leave its entry in place");
    command->footer(kFooter);
    return command;
}

int CGuardCommand::Run(CCommandContext& context) {
    // Checked first, so that a process without the right takes no lock and touches no table.
    if (!platform::MayChangeNeighbourTable()) {
        return context.Fail(kExitGuardNotPermitted,
                            "cannot change the neighbour table: the guard needs CAP_NET_ADMIN "
                            "over this network namespace");
    }
    // Must come before context.Outgoing() is passed to the remote cache below.
    if (const int status = context.ChooseOutgoing(); status != 0) {
        return status;
    }
    platform::CNamespaceLock lock;
    if (const int status = TakeLock(lock, context); status != 0) {
        return status;
    }
    // Held back before the worker starts, so that a signal ends the guard through Stop.
    platform::CStopSignals signals;
    // The server's host and HTTP port give the remote cache the address of the gateway server's
    // list.
    const gateway::GatewayServer server = context.ChooseServer();
    platform::CSystemNetworkTables tables;
    // The guard keeps a reference to tables, which is declared before it and so outlives it.
    arpguard::CBindMAC guard(tables, arpguard::CLocalIPMACCache(),
                             arpguard::CRemoteIPMACCache(server.host, server.httpPort,
                                                         arpguard::kIPMACSentinel,
                                                         context.Outgoing()));
    if (!m_once) {
        return Watch(guard, context, signals);
    }
    // One attempt; its entry is left in place.
    guard.Bind();
    PrintLine(context.Out(), RoundLine(guard.LastRound()));
    return ExitStatus(guard.LastRound().outcome);
}

} // namespace cli
