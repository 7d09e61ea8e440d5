/*
 * Moves the reconnect phase on each event the caller reports, and answers Next from the phase, the
 * last reach state and the retry time. Ask opens a pending reconnect. AttemptEnded sorts an
 * attempt's code into success, a stopping refusal, a disconnect-all retry or a counted failure.
 * CountFailure sets the next retry time from BackoffDelay and the jitter draw. Next is the only
 * step into Attempting, and AttemptEnded is ignored outside it, so a late or stray result cannot
 * move the phase.
 */
#include "heartbeat/ReconnectPolicy.h"

#include "gateway/QELVORNClient.h"
#include "heartbeat/ReachState.h"

#include <algorithm>
#include <random>
#include <utility>

namespace heartbeat {
namespace {

// The share of a delay that the jitter may take off.
constexpr double kJitterShare = 0.2;

// The engine is seeded once and kept inside the lambda, so each call advances the same sequence;
// mutable lets the call change it.
CReconnectPolicy::Draw RandomDraw() {
    return [engine = std::minstd_rand(std::random_device{}())]() mutable {
        return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
    };
}

// Why a refusal stops the policy; empty for the codes that a retry may mend.
const char* StopReason(int code) {
    switch (code) {
    case gateway::RESULT_BAD_PASSWORD:
        return "the password is wrong or missing";
    case gateway::RESULT_NO_USER_NAME:
        return "there is no user name";
    case gateway::RESULT_NO_RANGE:
        return "there is no access range";
    case gateway::RESULT_NO_PAID_RIGHT:
        return "the account has no right to paid addresses";
    default:
        return "";
    }
}

} // namespace

// An empty draw, the default argument included, is replaced by the random one, so m_draw is always
// callable.
CReconnectPolicy::CReconnectPolicy(Draw draw) : m_draw(draw ? std::move(draw) : RandomDraw()) {}

void CReconnectPolicy::Connected() {
    m_phase = Phase::Watching;
    m_failures = 0;
    // A successful connect ends the drop, so the next drop may use its one disconnect-all again.
    m_disconnectAll = false;
    m_disconnectAllUsed = false;
    m_reason.clear();
}

void CReconnectPolicy::Disconnected() {
    // Idle makes Next answer Rest, and makes ReachChanged and Resumed do nothing until Connected.
    // The failure count and the retry time are left as they are.
    m_phase = Phase::Idle;
    m_reason.clear();
}

void CReconnectPolicy::ReachChanged(int state, ReconnectClock::time_point now) {
    const int previous = m_reach;
    m_reach = state;
    // A fall to none counts too: the two probes may change the state at one moment, and the
    // caller may then see only the second change.
    if (m_phase == Phase::Watching && previous == REACH_DOMESTIC && state != REACH_DOMESTIC) {
        Ask("the domestic heartbeat server stopped answering", now, false);
    } else if (m_phase == Phase::Pending && state == REACH_DOMESTIC) {
        // The drop ended by itself before any attempt; failures and m_retryAt are kept.
        m_phase = Phase::Watching;
    } else if (m_phase == Phase::Attempting) {
        // Only recorded here, because the attempt's code still decides the outcome. A later fall
        // during the same attempt sets the flag back to false.
        m_cameBack = state == REACH_DOMESTIC;
    }
}

void CReconnectPolicy::Resumed(ReconnectClock::time_point now) {
    if (m_phase == Phase::Watching || m_phase == Phase::Pending) {
        Ask("the machine resumed from suspend", now, true);
    }
}

void CReconnectPolicy::Ask(std::string trigger, ReconnectClock::time_point now, bool afresh) {
    m_phase = Phase::Pending;
    m_trigger = std::move(trigger);
    if (afresh) {
        m_failures = 0;
    }
    // Without failures the last retry time is stale; with them it is the back-off's end.
    m_retryAt = m_failures == 0 ? now : std::max(now, m_retryAt);
    m_disconnectAll = false;
    m_disconnectAllUsed = false;
}

void CReconnectPolicy::AttemptEnded(int code, ReconnectClock::time_point now) {
    if (m_phase != Phase::Attempting) {
        return;
    }
    // Read and cleared first, so every path below leaves the flag false.
    const bool cameBack = std::exchange(m_cameBack, false);
    if (code == gateway::RESULT_OK) {
        Connected();
        return;
    }
    // Checked before cameBack, so a wrong password stops the policy even when the connection came
    // back.
    if (const std::string reason = StopReason(code); !reason.empty()) {
        m_phase = Phase::Stopped;
        m_reason = reason;
        return;
    }
    if (cameBack) {
        // The gateway let the connection through after all; a further round would close it.
        CountFailure(now);
        m_phase = Phase::Watching;
        return;
    }
    m_phase = Phase::Pending;
    // Example: the first RESULT_TOO_MANY_CONNECTIONS of a drop retries at once with disconnect-all
    // and counts no failure. A second one in the same drop falls through to CountFailure.
    if (code == gateway::RESULT_TOO_MANY_CONNECTIONS && !m_disconnectAllUsed) {
        m_disconnectAll = true;
        m_disconnectAllUsed = true;
        m_retryAt = now;
        return;
    }
    CountFailure(now);
}

void CReconnectPolicy::CountFailure(ReconnectClock::time_point now) {
    ++m_failures;
    const std::chrono::milliseconds delay = BackoffDelay(m_failures);
    // Clamped so that a draw outside [0, 1] can neither lengthen the delay nor take off more than
    // a fifth. Example: a third failure gives 20 s; a draw of 0.5 takes 2 s off, so the retry
    // comes at now + 18 s.
    const double draw = std::clamp(m_draw(), 0.0, 1.0);
    m_retryAt =
        now + delay -
        std::chrono::duration_cast<std::chrono::milliseconds>(delay * (kJitterShare * draw));
}

ReconnectDecision CReconnectPolicy::Next(ReconnectClock::time_point now) {
    // Rest while nothing is pending or while the reach is REACH_NONE; the pending reconnect is
    // kept for later.
    if (m_phase != Phase::Pending || m_reach == REACH_NONE) {
        return {};
    }
    if (now < m_retryAt) {
        return {ReconnectDecision::Kind::Wait, m_retryAt};
    }
    // After this, a second Next before AttemptEnded answers Rest, so only one attempt runs at a
    // time.
    m_phase = Phase::Attempting;
    m_cameBack = false;
    // Consumed here, so only this one attempt disconnects all first.
    const bool disconnectAll = m_disconnectAll;
    m_disconnectAll = false;
    return {disconnectAll ? ReconnectDecision::Kind::ReconnectAfterDisconnectAll
                          : ReconnectDecision::Kind::Reconnect,
            {}};
}

std::chrono::milliseconds CReconnectPolicy::BackoffDelay(int failures) {
    std::chrono::milliseconds delay = kFirstDelay;
    // Doubles from 5 s and stops once the cap is reached, so the loop stays short for any count.
    // For example, 1 gives 5 s, 2 gives 10 s, and 7 gives 320 s, cut to 300 s. A count of 0 or
    // less gives 5 s.
    for (int i = 1; i < failures && delay < kLongestDelay; ++i) {
        delay *= 2;
    }
    return std::min(delay, kLongestDelay);
}

const char* ReconnectPhaseName(CReconnectPolicy::Phase phase) {
    switch (phase) {
    case CReconnectPolicy::Phase::Idle:
        return "idle";
    case CReconnectPolicy::Phase::Watching:
        return "watching";
    case CReconnectPolicy::Phase::Pending:
        return "pending";
    case CReconnectPolicy::Phase::Attempting:
        return "attempting";
    case CReconnectPolicy::Phase::Stopped:
        return "stopped";
    }
    // Reached only for a value outside the enum, such as one made by a cast.
    return "unknown";
}

} // namespace heartbeat
