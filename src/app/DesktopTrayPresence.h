#pragma once

#include "app/TrayPresence.h"
#include "platform/x11/X11TrayManager.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QSocketNotifier>
#include <memory>

namespace app {

// The desktop's own tray hosts: a StatusNotifierWatcher on the session bus, which is
// preferred, or, under X11, the owner of the XEmbed tray selection.
class CDesktopTrayPresence final : public CTrayPresence {
public:
    static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";

    // bus is where the watcher is looked for; the X display is watched only when the
    // program's windows are on one.
    explicit CDesktopTrayPresence(const QDBusConnection& bus = QDBusConnection::sessionBus());

    Kind Current() override;
    void OnChange(std::function<void()> changed) override;

private:
    void Changed();
    void ReadX11Events();

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    std::unique_ptr<platform::CX11TrayManager> m_x11;
    std::unique_ptr<QSocketNotifier> m_x11Events;
    std::function<void()> m_changed;
};

} // namespace app
