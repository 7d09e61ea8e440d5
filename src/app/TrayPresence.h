#pragma once

#include <functional>

namespace app {

// Whether the desktop has a tray host now, of which kind, and when that changes. Panels
// start after autostart entries and may end or restart at any time.
class CTrayPresence {
public:
    enum class Kind {
        None,
        XEmbed,         // an X11 tray that embeds the icon's window, such as trayer
        StatusNotifier, // a host behind org.kde.StatusNotifierWatcher, such as KDE Plasma's
    };

    CTrayPresence() = default;
    virtual ~CTrayPresence() = default;
    CTrayPresence(const CTrayPresence&) = delete;
    CTrayPresence& operator=(const CTrayPresence&) = delete;

    virtual Kind Current() = 0;
    // changed runs on the UI thread whenever Current may have changed; one listener.
    virtual void OnChange(std::function<void()> changed) = 0;
};

} // namespace app
