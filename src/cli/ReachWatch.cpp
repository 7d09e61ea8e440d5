/*
 * RegisterProbes registers the heartbeat servers named in the settings and is shared by this watch
 * and by keep. CReachWatch prints the reachability state whenever the probe-driven state changes.
 * It runs until a stop signal or an optional time limit. The signals must be blocked before the
 * probes start.
 */
#include "cli/ReachWatch.h"

#include "cli/CommandContext.h"
#include "cli/StatusJson.h"
#include "heartbeat/HBSSetting.h"
#include "heartbeat/StartWinsock.h"
#include "platform/system/StopSignals.h"

#include <cstdio>
#include <string>

namespace cli {

bool RegisterProbes(const CCommandContext& context, config::CVORNConfig& settings,
                    heartbeat::CConWatchDog& watchDog, heartbeat::CHBHandler& handler) {
    // Must precede RegisterProbes and the probes' start.
    heartbeat::StartWinsock();
    watchDog.SetOutgoing(context.Outgoing());
    const heartbeat::RegisteredServers registered =
        heartbeat::RegisterSettingsServers(settings, watchDog, handler);
    // With neither server registered there is nothing to probe; callers then return
    // kExitNoServers.
    if (!registered.campus && !registered.domestic) {
        context.Fail(0, "the settings name no usable heartbeat server: HBSCam and HBSDom are "
                        "missing or not of the form host:port");
        return false;
    }
    // Exactly one is missing. For example, with only campus registered the warning names HBSDom.
    if (!registered.campus || !registered.domestic) {
        context.Fail(0, std::string("warning: HBS") + (registered.campus ? "Dom" : "Cam") +
                            " is missing or not of the form host:port; that server is not probed");
    }
    return true;
}

CReachWatch::CReachWatch(const CCommandContext& context, bool json)
    : m_context(context), m_json(json), m_reach([this] { PrintState(); }) {}

int CReachWatch::Run(config::CVORNConfig& settings, std::optional<std::chrono::seconds> limit) {
    // Before any probe thread starts, so that the threads inherit the blocked signals.
    platform::CStopSignals signals;
    if (!signals.IsHeld()) {
        return m_context.Fail(kExitFailed, "cannot block the stop signals");
    }
    if (!RegisterProbes(m_context, settings, m_watchDog, m_reach)) {
        return kExitNoServers;
    }
    // Prints the state before the probes start; after this only changes are printed.
    PrintState();
    if (!m_watchDog.Start()) {
        // Stops whichever probes did start before the failure is reported.
        m_watchDog.Stop();
        return m_context.Fail(kExitFailed, "cannot start the heartbeat probes");
    }
    // WaitFor also returns when the limit runs out; a negative answer means waiting failed.
    const int waited = limit ? signals.WaitFor(*limit) : signals.Wait();
    m_watchDog.Stop();
    // Both a signal and the end of the limit give 0.
    return waited < 0 ? m_context.Fail(kExitFailed, "cannot wait for the stop signals") : 0;
}

void CReachWatch::PrintState() {
    // Serializes calls from several probe threads with the first call from the main thread.
    const std::lock_guard lock(m_printMutex);
    const int state = m_reach.GetState();
    // The state is read again here, so two changes in quick succession may show as one.
    if (state == m_printed) {
        return;
    }
    m_printed = state;
    const char* name = heartbeat::ReachStateName(state);
    if (m_json) {
        m_context.PrintJson(EventJson("reach", name, nullptr, name));
        return;
    }
    std::fprintf(m_context.Out(), "%s\n", name);
    std::fflush(m_context.Out());
}

} // namespace cli
