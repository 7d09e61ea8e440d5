#pragma once

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace platform {

// The XEmbed tray of an X display: whether a window owns the screen's _NET_SYSTEM_TRAY_S<n>
// selection, watched on a connection of its own. A tray host that starts announces itself
// with a MANAGER message to the root window; one that ends destroys its owner window.
class CX11TrayManager {
public:
    // display as for $DISPLAY; empty: $DISPLAY itself. Without an X server nothing is
    // connected and no tray is ever there.
    explicit CX11TrayManager(const std::string& display = {});
    ~CX11TrayManager();
    CX11TrayManager(const CX11TrayManager&) = delete;
    CX11TrayManager& operator=(const CX11TrayManager&) = delete;

    [[nodiscard]] bool IsConnected() const { return m_connection != nullptr; }
    // What to poll for readable events; -1 when not connected.
    [[nodiscard]] int FileDescriptor() const;

    // Asks the server now whether a tray owns the selection.
    bool HasManager();

    // Reads the events that have come; true when the tray may have come or gone.
    bool Dispatch();

private:
    // Finds the owner and asks to hear of its end.
    void WatchOwner();
    std::uint32_t Atom(const std::string& name);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_selection = 0;
    std::uint32_t m_manager = 0;
    std::uint32_t m_owner = 0;
};

} // namespace platform
