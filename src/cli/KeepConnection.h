#pragma once

#include "config/VORNConfig.h"
#include "gateway/QELVORNClient.h"
#include "heartbeat/ConWatchDog.h"
#include "heartbeat/ReachState.h"
#include "heartbeat/ReconnectPolicy.h"
#include "platform/session/ResumeWatch.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace cli {

class CCommandContext;

// vornctl keep: connects, then runs the heartbeat probes, the resume watch and the
// reconnect policy, and reconnects on a thread of its own when the policy asks. Prints one
// line with a time stamp for every change of the reachability and every reconnect.
class CKeepConnection {
public:
    static constexpr int kExitNoServers = 4;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitDisconnectFailed = 4;

    // Prints and complains through context; client holds the account and range. Both must
    // outlive the object. With json every line is a JSON event (EventJson).
    CKeepConnection(const CCommandContext& context, gateway::CQELVORNClient& client, bool json);

    // Connects and keeps the connection until SIGINT, SIGTERM or SIGHUP, then disconnects
    // unless stay. A stop signal ends any exchange at once, the first connect's too; a second
    // one ends the last disconnect. A first connect refused for too many connections
    // disconnects all of the account's connections once and connects again. Answers the exit
    // status: connect's for a first connect that fails, kExitNoServers when the settings name
    // no usable heartbeat server, kExitDisconnectFailed when the last disconnect failed, the
    // connect status of the refusal that stopped the reconnects, 0 otherwise. Call once, from
    // the main thread, before other threads are started.
    int Run(config::CVORNConfig& settings, bool stay);

private:
    using Clock = heartbeat::ReconnectClock;

    int FirstConnect();
    // Watches and reconnects until the stop.
    void KeepUntilStopped();
    void OnReachChanged();
    void OnResumed();
    void OnBusChanged(platform::CResumeWatch::Bus bus);
    void Drive(const std::stop_token& stop);
    void Attempt(bool disconnectAll, std::unique_lock<std::mutex>& lock);
    void ReportAttempt(int code);
    int Finish(bool stay);
    // Prints the event: a line with the time stamp, or a JSON event of kind with result
    // (nullptr for none); jsonOnly events are told on standard error in the text output.
    // The caller holds m_mutex or runs alone.
    void Print(std::string_view kind, const char* result, std::string_view gbk,
               bool jsonOnly = false);
    // The status rows of the first connect, or the connect event.
    void PrintConnected();

    const CCommandContext& m_context;
    gateway::CQELVORNClient& m_client;
    const bool m_json;

    std::mutex m_mutex; // guards what follows, and the output
    std::condition_variable_any m_wake;
    bool m_woken = false;
    int m_printedReach = 0;
    int m_stopStatus = 0;
    // Whether a connection is believed open: not after a failed attempt, which has sent
    // its disconnect.
    bool m_connected = false;
    heartbeat::CReconnectPolicy m_policy;
    std::stop_source m_stop; // asked to stop by the first stop signal

    // The threads' owners last, so that they stop before what they use goes.
    heartbeat::CReachState m_reach;
    heartbeat::CConWatchDog m_watchDog;
    platform::CResumeWatch m_resume;
    std::jthread m_driver;
};

} // namespace cli
