/*
 * Reports which tray host the desktop offers and calls back when that may have changed. A D-Bus
 * service watcher signals owner changes of the StatusNotifierWatcher name. Under X11 with a
 * connected display, a socket notifier on the display's descriptor feeds ReadX11Events, which
 * signals only when Dispatch reports a change. Current checks the bus name before the XEmbed
 * manager.
 */
#include "app/DesktopTrayPresence.h"

#include <QDBusConnectionInterface>
#include <QGuiApplication>

namespace app {

CDesktopTrayPresence::CDesktopTrayPresence(const QDBusConnection& bus)
    : m_bus(bus), m_watcher(QString::fromLatin1(kWatcherService), bus,
                            QDBusServiceWatcher::WatchForOwnerChange) {
    QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, &m_watcher,
                     [this] { Changed(); });
    // Off xcb, m_x11 and m_x11Events stay null, so Current answers None unless the watcher name is
    // registered.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    m_x11 = std::make_unique<platform::CX11TrayManager>();
    if (!m_x11->IsConnected()) {
        return;
    }
    // Made only for a connected display; Current tests this pointer, not m_x11, to know that X11
    // can be asked.
    m_x11Events = std::make_unique<QSocketNotifier>(m_x11->FileDescriptor(), QSocketNotifier::Read);
    QObject::connect(m_x11Events.get(), &QSocketNotifier::activated, m_x11Events.get(),
                     [this] { ReadX11Events(); });
}

void CDesktopTrayPresence::ReadX11Events() {
    if (m_x11->Dispatch()) {
        Changed();
    }
}

CTrayPresence::Kind CDesktopTrayPresence::Current() {
    const QDBusConnectionInterface* names = m_bus.interface();
    if (names != nullptr && names->isServiceRegistered(QString::fromLatin1(kWatcherService))) {
        return Kind::StatusNotifier;
    }
    if (!m_x11Events) {
        return Kind::None;
    }
    const bool present = m_x11->HasManager();
    // The question's answer may have brought events in that the socket no longer shows.
    QMetaObject::invokeMethod(
        m_x11Events.get(), [this] { ReadX11Events(); }, Qt::QueuedConnection);
    return present ? Kind::XEmbed : Kind::None;
}

void CDesktopTrayPresence::OnChange(std::function<void()> changed) {
    m_changed = std::move(changed);
}

void CDesktopTrayPresence::Changed() {
    if (m_changed) {
        m_changed();
    }
}

} // namespace app
