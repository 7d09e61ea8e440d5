/*
 * Tracks whether an X tray host owns the screen's tray selection, using an XCB connection of its
 * own. The constructor connects, interns the selection and MANAGER atoms, listens for structure
 * events on the root window and calls WatchOwner, which records the current owner and listens for
 * its destruction. Dispatch drains queued events and reruns WatchOwner after a matching MANAGER
 * message or the owner's DestroyNotify; HasManager asks the server afresh. After a failed
 * connection m_connection stays null, and every public method then answers as if no tray exists.
 */
#include "platform/x11/X11TrayManager.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform {
namespace {

struct FreeReply {
    // XCB allocates replies and events with malloc, so they are released with free.
    void operator()(void* reply) const { std::free(reply); } // NOLINT(cppcoreguidelines-no-malloc)
};

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

void SelectStructureEvents(xcb_connection_t* connection, xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

} // namespace

CX11TrayManager::CX11TrayManager(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps the root iterator forward to the screen named by the display string, e.g. screen 1 for
    // ":0.1".
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i) {
        xcb_screen_next(&screen);
    }
    m_connection = connection;
    m_root = screen.data->root;
    // Screen 0 gives the selection name "_NET_SYSTEM_TRAY_S0".
    m_selection = Atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    m_manager = Atom("MANAGER");
    // A tray that starts tells the root window's structure listeners.
    SelectStructureEvents(m_connection, m_root);
    WatchOwner();
}

CX11TrayManager::~CX11TrayManager() {
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

int CX11TrayManager::FileDescriptor() const {
    return m_connection != nullptr ? xcb_get_file_descriptor(m_connection) : -1;
}

std::uint32_t CX11TrayManager::Atom(const std::string& name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    // A failed intern yields XCB_ATOM_NONE rather than a stale value.
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

void CX11TrayManager::WatchOwner() {
    // Held so that the owner cannot go between the question and the watch.
    xcb_grab_server(m_connection);
    const ReplyPtr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    // With no reply or no owner, m_owner becomes XCB_WINDOW_NONE, which HasManager reports as no
    // tray.
    m_owner = reply ? reply->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    if (m_owner != XCB_WINDOW_NONE) {
        SelectStructureEvents(m_connection, m_owner);
    }
    xcb_ungrab_server(m_connection);
    // Flushing sends the event mask and the ungrab at once instead of leaving them buffered until
    // a later request.
    xcb_flush(m_connection);
}

bool CX11TrayManager::HasManager() {
    if (m_connection == nullptr) {
        return false;
    }
    WatchOwner();
    return m_owner != XCB_WINDOW_NONE;
}

bool CX11TrayManager::Dispatch() {
    if (m_connection == nullptr) {
        return false;
    }
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const ReplyPtr<xcb_generic_event_t> owned(event);
        // Clears the high bit that marks an event sent by another client, as a MANAGER message is.
        const std::uint8_t type = event->response_type & 0x7FU;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            changed =
                changed || (message->type == m_manager && message->data.data32[1] == m_selection);
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            // Only the destruction of the window currently recorded as owner counts.
            changed = changed || (destroyed->window == m_owner);
        }
    }
    if (changed) {
        WatchOwner();
    }
    return changed;
}

} // namespace platform
