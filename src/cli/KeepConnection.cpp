#include "cli/KeepConnection.h"

#include "cli/CommandContext.h"
#include "cli/GbkOutput.h"
#include "cli/ReachWatch.h"
#include "cli/StatusJson.h"
#include "gateway/Reconnect.h"
#include "gateway/StatusRows.h"
#include "platform/system/LocalTime.h"
#include "platform/system/StopSignals.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace cli {
namespace {

std::string TimeStamp() {
    const platform::LocalTime now = platform::CurrentLocalTime();
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month,
                  now.day, now.hour, now.minute, now.second);
    return text.data();
}

} // namespace

CKeepConnection::CKeepConnection(const CCommandContext& context, gateway::CQELVORNClient& client,
                                 bool json)
    : m_context(context), m_client(client), m_json(json), m_reach([this] { OnReachChanged(); }),
      m_resume([this] { OnResumed(); },
               [this](platform::CResumeWatch::Bus bus) { OnBusChanged(bus); }) {}

int CKeepConnection::Run(config::CVORNConfig& settings, bool stay) {
    // Before any thread starts, so that every thread inherits the blocked signals.
    platform::CStopSignals signals;
    if (!signals.IsHeld()) {
        return m_context.Fail(kExitFailed, "cannot block the stop signals");
    }
    if (!RegisterProbes(m_context, settings, m_watchDog, m_reach)) {
        return kExitNoServers;
    }
    // The first stop signal ends whatever exchange runs and the keeping; a second one ends
    // the last disconnect too.
    std::atomic<int> received{0};
    std::stop_source lastStop;
    const std::jthread watcher([&](const std::stop_token& cancel) {
        received = signals.Wait(cancel);
        m_stop.request_stop();
        if (received > 0 && signals.Wait(cancel) > 0) {
            lastStop.request_stop();
        }
    });
    m_client.SetStop(m_stop.get_token());
    const int code = FirstConnect();
    if (!m_stop.stop_requested()) {
        if (code != gateway::RESULT_OK) {
            Print("connect", "failed", m_client.GetMessage(), true);
            return m_context.FailGbk(-code, m_client.GetMessage());
        }
        KeepUntilStopped();
    }
    m_client.SetStop(lastStop.get_token());
    const int status = Finish(stay);
    return received > 0 ? status : m_context.Fail(kExitFailed, "cannot wait for the stop signals");
}

void CKeepConnection::KeepUntilStopped() {
    PrintConnected();
    m_policy.Connected();
    m_connected = true;
    // Without a system bus a resume is not seen; the heartbeat still sees the drop. Once it
    // has started, the first line below tells that a resume is seen.
    [[maybe_unused]] const bool resumeWatched = m_resume.Start();
    OnReachChanged();
    if (!m_watchDog.Start()) {
        m_context.Fail(0, "warning: not every heartbeat probe could start");
    }
    m_driver = std::jthread([this](const std::stop_token& stop) { Drive(stop); });
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, m_stop.get_token(), [] { return false; });
    }
    m_driver.request_stop();
    m_driver.join();
    m_resume.Stop();
    m_watchDog.Stop();
}

// Connections left open by unclean ends (a kill, a power loss) fill the account's limit in
// time; a service restarting keep would then never get back online.
int CKeepConnection::FirstConnect() {
    if (const int code = m_client.Connect(); code != gateway::RESULT_TOO_MANY_CONNECTIONS) {
        return code;
    }
    Print("disconnect_all", nullptr, "too many connections: disconnecting all first");
    if (const int code = m_client.DisconnectAll(); code != gateway::RESULT_OK) {
        return code;
    }
    return m_client.Connect();
}

void CKeepConnection::OnReachChanged() {
    const std::lock_guard lock(m_mutex);
    // The state is read again here, so two changes in quick succession may show as one.
    const int state = m_reach.GetState();
    if (state == m_printedReach) {
        return;
    }
    m_printedReach = state;
    Print("reach", nullptr, std::string("reach ") + heartbeat::ReachStateName(state));
    m_policy.ReachChanged(state, Clock::now());
    // Back to domestic while a reconnect was pending: the connection came back by itself.
    m_connected =
        m_connected || m_policy.GetPhase() == heartbeat::CReconnectPolicy::Phase::Watching;
    m_woken = true;
    m_wake.notify_all();
}

void CKeepConnection::OnResumed() {
    const std::lock_guard lock(m_mutex);
    Print("resumed", nullptr, "resumed from suspend");
    m_policy.Resumed(Clock::now());
    m_woken = true;
    m_wake.notify_all();
}

void CKeepConnection::OnBusChanged(platform::CResumeWatch::Bus bus) {
    const std::lock_guard lock(m_mutex);
    if (bus == platform::CResumeWatch::Bus::Lost) {
        Print("bus_lost", nullptr,
              "the system bus went away; resumes are not seen until it is back");
    } else {
        Print("bus_back", nullptr, "reconnected to the system bus; resumes are seen again");
    }
}

void CKeepConnection::Drive(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    const auto woken = [this] { return m_woken; };
    while (!stop.stop_requested()) {
        const heartbeat::ReconnectDecision decision = m_policy.Next(Clock::now());
        switch (decision.kind) {
        case heartbeat::ReconnectDecision::Kind::Rest:
            m_wake.wait(lock, stop, woken);
            break;
        case heartbeat::ReconnectDecision::Kind::Wait:
            m_wake.wait_until(lock, stop, decision.at, woken);
            break;
        case heartbeat::ReconnectDecision::Kind::Reconnect:
        case heartbeat::ReconnectDecision::Kind::ReconnectAfterDisconnectAll:
            Attempt(decision.kind ==
                        heartbeat::ReconnectDecision::Kind::ReconnectAfterDisconnectAll,
                    lock);
            break;
        }
        m_woken = false;
    }
}

// The exchange runs without the lock, so that the probes go on printing meanwhile; only this
// thread uses the client while it runs.
void CKeepConnection::Attempt(bool disconnectAll, std::unique_lock<std::mutex>& lock) {
    Print("reconnecting", nullptr,
          disconnectAll ? "reconnecting: too many connections, disconnecting all first"
                        : "reconnecting: " + m_policy.Trigger());
    lock.unlock();
    const int code = gateway::Reconnect(m_client, disconnectAll);
    lock.lock();
    // A stop ended the attempt: nothing more to schedule or to say.
    if (m_stop.stop_requested()) {
        return;
    }
    m_policy.AttemptEnded(code, Clock::now());
    // A failed attempt has sent its disconnect: no connection is left, unless the
    // reachability shows that the gateway let it through all the same.
    m_connected = m_policy.GetPhase() == heartbeat::CReconnectPolicy::Phase::Watching;
    ReportAttempt(code);
}

void CKeepConnection::ReportAttempt(int code) {
    const std::string message = Visible(m_client.GetMessage());
    switch (m_policy.GetPhase()) {
    case heartbeat::CReconnectPolicy::Phase::Watching: {
        if (code != gateway::RESULT_OK) {
            Print("reconnect", "failed",
                  "reconnect failed: " + message + "; the connection is back, no further attempt");
            break;
        }
        const gateway::GatewayResult& result = m_client.GetResult();
        Print("reconnect", "ok",
              "reconnected from " + Visible(result.m_szResIP.View()) + ", " +
                  Visible(result.m_szConnections.View()) + " connection(s) open");
        break;
    }
    case heartbeat::CReconnectPolicy::Phase::Stopped:
        m_stopStatus = -code;
        Print("reconnect", "given_up", "reconnects stopped: " + m_policy.Reason() + ": " + message);
        break;
    default: {
        const auto wait =
            std::chrono::ceil<std::chrono::seconds>(m_policy.RetryAt() - Clock::now());
        Print("reconnect", "failed",
              "reconnect failed: " + message + "; next attempt " +
                  (wait.count() > 0 ? "in " + std::to_string(wait.count()) + " s" : "at once"));
        break;
    }
    }
}

// Runs alone, once the other threads have ended.
int CKeepConnection::Finish(bool stay) {
    if (stay || !m_connected) {
        Print("stopped", m_connected ? "connected" : nullptr,
              m_connected ? "stopped, staying connected" : "stopped");
        return m_stopStatus;
    }
    if (!m_client.Disconnect()) {
        Print("stopped", "disconnect_failed",
              "stopped; the disconnect failed: " + Visible(m_client.GetMessage()));
        return kExitDisconnectFailed;
    }
    Print("stopped", "disconnected", "stopped and disconnected");
    return m_stopStatus;
}

void CKeepConnection::PrintConnected() {
    const gateway::GatewayResult& result = m_client.GetResult();
    if (!m_json) {
        m_context.PrintRows(gateway::ConnectedStatusRows(result));
        return;
    }
    CJsonObject event = EventJson("connect", heartbeat::ReachStateName(m_reach.GetState()), "ok",
                                  "connected from " + Visible(result.m_szResIP.View()));
    m_context.PrintJson(event.Object("connection", ConnectedJson(result)));
}

void CKeepConnection::Print(std::string_view kind, const char* result, std::string_view gbk,
                            bool jsonOnly) {
    if (m_json) {
        m_context.PrintJson(
            EventJson(kind, heartbeat::ReachStateName(m_reach.GetState()), result, gbk));
        return;
    }
    if (!jsonOnly) {
        m_context.PrintGbk(TimeStamp() + " " + std::string(gbk));
        std::fflush(m_context.Out());
    }
}

} // namespace cli
