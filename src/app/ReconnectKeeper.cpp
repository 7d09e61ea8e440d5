/*
 * Bridges the reconnect policy to the window. What the window sees feeds the policy, and Step asks
 * the host for one turn while the policy is Pending. The turn, RunStep, takes the policy's
 * decision: it rests, arms the single-shot timer whose timeout calls Step again, or runs an
 * attempt through the host and reports its code back.
 */
#include "app/ReconnectKeeper.h"

#include <algorithm>
#include <chrono>

namespace app {

CReconnectKeeper::CReconnectKeeper(config::CVORNConfig& settings, platform::CMessageBox& messageBox,
                                   Host host, QObject* parent)
    : QObject(parent), m_settings(settings), m_messageBox(messageBox), m_host(std::move(host)),
      // By name, so that Qt both makes and frees the queued call: ThreadSanitizer cannot see
      // Qt's own locking, and would take the handover for a race.
      m_resume([this] { QMetaObject::invokeMethod(this, "Resumed", Qt::QueuedConnection); }) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CReconnectKeeper::Step);
}

void CReconnectKeeper::AddMenuItem(QMenu& menu) {
    m_item = menu.addAction(QStringLiteral("断线自动重连"));
    m_item->setObjectName(QStringLiteral("reconnectItem"));
    m_item->setCheckable(true);
    // Runs as a window command, so the switch and its save come after any command in progress, a
    // reconnect included.
    connect(m_item, &QAction::triggered, this, [this](bool on) {
        m_host.submit([this, on] {
            SetEnabled(on);
            m_settings.SetReconnect(on);
            if (!m_settings.Save()) {
                m_messageBox.Inform("Error:Save settings");
            }
        });
    });
}

void CReconnectKeeper::Load() {
    const bool on = m_settings.GetReconnect();
    if (m_item != nullptr) {
        m_item->setChecked(on);
    }
    SetEnabled(on);
    // Without a system bus no resume is seen; the other triggers still work.
    m_resume.Start();
}

void CReconnectKeeper::SetEnabled(bool on) {
    m_enabled = on;
    // Turning off drops any pending wait and puts the policy back to Disconnected; turning on arms
    // the policy only when a connection is shown.
    if (!on) {
        m_timer.stop();
        m_policy.Disconnected();
        return;
    }
    if (m_connected) {
        m_policy.Connected();
    }
}

void CReconnectKeeper::Connected() {
    if (m_policy.GetPhase() == heartbeat::CReconnectPolicy::Phase::Attempting) {
        return;
    }
    m_connected = true;
    if (m_enabled) {
        m_policy.Connected();
    }
}

void CReconnectKeeper::Disconnected() {
    if (m_policy.GetPhase() == heartbeat::CReconnectPolicy::Phase::Attempting) {
        return;
    }
    m_connected = false;
    m_timer.stop();
    m_policy.Disconnected();
}

void CReconnectKeeper::ReachChanged(int state) {
    m_policy.ReachChanged(state, heartbeat::ReconnectClock::now());
    Step();
}

void CReconnectKeeper::Resumed() {
    m_policy.Resumed(heartbeat::ReconnectClock::now());
    Step();
}

void CReconnectKeeper::Step() {
    if (m_policy.GetPhase() != heartbeat::CReconnectPolicy::Phase::Pending) {
        m_timer.stop();
        return;
    }
    // A turn already queued reads the policy afresh when it runs, so a second request would only
    // repeat it.
    if (!m_turnAsked) {
        m_turnAsked = true;
        m_host.submit([this] { RunStep(); });
    }
}

void CReconnectKeeper::RunStep() {
    m_turnAsked = false;
    const heartbeat::ReconnectClock::time_point now = heartbeat::ReconnectClock::now();
    const heartbeat::ReconnectDecision decision = m_policy.Next(now);
    switch (decision.kind) {
    case heartbeat::ReconnectDecision::Kind::Rest:
        m_timer.stop();
        return;
    case heartbeat::ReconnectDecision::Kind::Wait:
        // Rounds up, with a floor of one millisecond: a deadline 0.4 ms ahead waits 1 ms, and one
        // already past also waits 1 ms, so the timer never fires before decision.at.
        m_timer.start(std::max(std::chrono::ceil<std::chrono::milliseconds>(decision.at - now),
                               std::chrono::milliseconds(1)));
        return;
    default:
        break;
    }
    // Any other kind is a reconnect; only ReconnectAfterDisconnectAll asks the host to disconnect
    // all first.
    const int code = m_host.attempt(
        decision.kind == heartbeat::ReconnectDecision::Kind::ReconnectAfterDisconnectAll);
    m_policy.AttemptEnded(code, heartbeat::ReconnectClock::now());
    if (m_policy.GetPhase() == heartbeat::CReconnectPolicy::Phase::Stopped) {
        m_messageBox.Inform("Reconnecting stopped: " + m_policy.Reason() + "\n" +
                            m_host.clientMessage());
    }
    // After the attempt the policy may be Pending again, so Step either queues the next turn or
    // stops the timer.
    Step();
}

} // namespace app
