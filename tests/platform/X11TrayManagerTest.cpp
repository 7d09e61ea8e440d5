#include "platform/x11/X11TrayManager.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;

// An X server of the test's own, on a display number it chooses itself.
class CXServer {
public:
    explicit CXServer(const testsupport::CTempFolder& folder) {
        const std::filesystem::path number = folder.Path() / "display";
        m_pid = testsupport::SpawnProgram(
            "/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"},
            {{}, number, folder.Path() / "xvfb.err"});
        testsupport::WaitUntil(
            [&] {
                std::ifstream in(number);
                std::string line;
                if (m_pid > 0 && std::getline(in, line) && !line.empty()) {
                    m_display = ":" + line;
                }
                return m_pid <= 0 || !m_display.empty();
            },
            20s, 20ms);
    }
    ~CXServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            testsupport::WaitForProgram(m_pid);
        }
    }
    CXServer(const CXServer&) = delete;
    CXServer& operator=(const CXServer&) = delete;

    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// A tray host as the XEmbed tray protocol has one: it owns the selection and tells the
// root window's listeners; it ends by destroying its window.
class CTrayHost {
public:
    explicit CTrayHost(const std::string& display)
        : m_connection(xcb_connect(display.c_str(), nullptr)) {}
    ~CTrayHost() { xcb_disconnect(m_connection); }
    CTrayHost(const CTrayHost&) = delete;
    CTrayHost& operator=(const CTrayHost&) = delete;

    void Start() {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection = Atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = screen->root;
        message.type = Atom("MANAGER");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = selection;
        message.data.data32[2] = m_window;
        xcb_send_event(m_connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

    void End() {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply); // NOLINT(cppcoreguidelines-no-malloc)
        return atom;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
};

// Reads the watch's events until it reports a change; false when none comes in 10 s.
bool WaitForChange(platform::CX11TrayManager& watch) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (watch.Dispatch()) {
            return true;
        }
        pollfd readable{watch.FileDescriptor(), POLLIN, 0};
        poll(&readable, 1, 100);
    }
    return false;
}

} // namespace

TEST(X11TrayManagerTest, TrayThatComesLateIsSeenAndSoIsItsEnd) {
    testsupport::CTempFolder folder;
    CXServer server(folder);
    ASSERT_FALSE(server.Display().empty());
    platform::CX11TrayManager watch(server.Display());
    ASSERT_TRUE(watch.IsConnected());
    EXPECT_FALSE(watch.HasManager());
    CTrayHost host(server.Display());
    host.Start();
    ASSERT_TRUE(WaitForChange(watch));
    EXPECT_TRUE(watch.HasManager());
    host.End();
    ASSERT_TRUE(WaitForChange(watch));
    EXPECT_FALSE(watch.HasManager());
    // A host that starts again is seen again.
    host.Start();
    ASSERT_TRUE(WaitForChange(watch));
    EXPECT_TRUE(watch.HasManager());
}

TEST(X11TrayManagerTest, WithoutAnXServerNoTrayIsThere) {
    testsupport::CTempFolder folder;
    platform::CX11TrayManager watch((folder.Path() / "no-such-display").string() + ":0");
    EXPECT_FALSE(watch.IsConnected());
    EXPECT_EQ(watch.FileDescriptor(), -1);
    EXPECT_FALSE(watch.HasManager());
    EXPECT_FALSE(watch.Dispatch());
}
