/*
 * Runs the announcement feed. Start launches a thread that calls Cycle, then waits for the period
 * or a stop, and repeats. Each Cycle downloads the document into m_buffer, parses it into
 * m_parsed, copies announcements not seen before into the kept list and offers the unshown ones to
 * the popup. One stop_source ends both the wait and a download in progress. m_control serialises
 * Start and Stop, and Start refuses once a stop was requested, so a stopped feed cannot be
 * restarted.
 */
#include "announce/VORNNotification.h"

#include "announce/AnnouncementDocument.h"
#include "platform/netio/HttpGet.h"

#include <exception>
#include <system_error>

namespace announce {

CVORNNotification::CVORNNotification(gateway::GatewayServer server, CNotificationPopup& popup,
                                     std::chrono::milliseconds period,
                                     std::chrono::milliseconds timeout,
                                     std::vector<std::string> nameServers,
                                     std::optional<platform::OutgoingInterface> outgoing)
    : m_server(std::move(server)), m_popup(popup), m_period(period), m_timeout(timeout),
      m_nameServers(std::move(nameServers)), m_outgoing(std::move(outgoing)) {}

CVORNNotification::~CVORNNotification() {
    // A derived class is gone by now; its thread must end all the same.
    CVORNNotification::Stop();
}

bool CVORNNotification::Start() {
    const std::lock_guard lock(m_control);
    if (m_thread.joinable() || m_stop.stop_requested()) {
        return false;
    }
    try {
        m_thread = std::thread([this] { FeedThreadProc(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CVORNNotification::Stop() {
    const std::lock_guard lock(m_control);
    // The stop is requested before the join, so the thread leaves its wait or download at once
    // instead of blocking the join for up to a period.
    m_stop.request_stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CVORNNotification::FeedThreadProc() {
    const std::stop_token stop = m_stop.get_token();
    while (!stop.stop_requested()) {
        try {
            Cycle();
        } catch (const std::exception&) {
            // Out of memory: this round is lost, the next one may do better.
        }
        std::unique_lock lock(m_waitMutex);
        // The predicate is always false, so only the timeout or the stop token ends the wait; a
        // spurious wakeup just waits again.
        m_wait.wait_for(lock, stop, m_period, [] { return false; });
    }
}

void CVORNNotification::Cycle() {
    const std::stop_token stop = m_stop.get_token();
    CVORNNotificationMessage* parsed = Fetch();
    if (parsed == nullptr) {
        return;
    }
    // TakeFirstUnshown marks each parsed record shown, which ends the loop. Add skips
    // announcements already kept, so fetching the same document again adds nothing.
    while (const CVORNNotificationMessage* fresh = parsed->TakeFirstUnshown()) {
        m_messages.Add(*fresh);
    }
    while (CVORNNotificationMessage* waiting = m_messages.FirstUnshown()) {
        // The loop stops at the first record the popup refuses. That record stays unshown and is
        // offered again next round.
        if (stop.stop_requested() || !m_popup.AddMessage(*waiting)) {
            break;
        }
        waiting->MarkShown();
    }
    if (!stop.stop_requested()) {
        m_popup.Popup();
    }
}

CVORNNotificationMessage* CVORNNotification::Fetch() {
    // The pointer refers to m_parsed, which the next Parse overwrites.
    return Download() ? &Parse() : nullptr;
}

bool CVORNNotification::Download() {
    platform::HttpResponse response;
    if (!platform::HttpGet(m_server.host, m_server.httpPort, std::string(kDocumentPath),
                           kMaxDocumentBytes, response, m_lastError,
                           {m_timeout, m_stop.get_token(), m_nameServers, m_outgoing})) {
        return false;
    }
    // m_buffer is replaced only on success; a failed download leaves the previous body in place.
    m_buffer = std::move(response.body);
    return true;
}

CVORNNotificationMessage& CVORNNotification::Parse() {
    ParseAnnouncementDocument(m_buffer, m_parsed);
    return m_parsed;
}

} // namespace announce
