#pragma once

#include "app/TrayPresence.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

namespace app {

// The notification-area icon with its menu and mouse rules. It is there while it is wanted
// and a tray host is, and comes back with a tray that comes late or restarts. On an XEmbed
// tray a single click shows the menu after a delay unless a double click follows within it,
// and a double click restores the window; a StatusNotifier host reports no double click, so
// there a click restores the window at once. A right click shows the menu at once (through
// the menu set as context menu).
class CTrayIcon final : public QObject {
    Q_OBJECT

public:
    static constexpr int kClickDelayMs = 800;

    // Starts the single click's delay and calls its argument when it has passed.
    using DelayStarter = std::function<void(std::function<void()>)>;

    // An empty starter waits kClickDelayMs on a timer of this object.
    explicit CTrayIcon(DelayStarter delayStarter = {}, QObject* parent = nullptr);
    ~CTrayIcon() override;
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    QMenu& Menu() { return m_menu; }

    // Follows presence from now on; it must outlive the icon. Before, no tray is known.
    void Watch(CTrayPresence& presence);
    // Whether the icon should be shown where a tray is.
    void SetWanted(bool wanted);
    void SetIcon(const QIcon& icon);
    void SetToolTip(const QString& tip);

    // Whether a tray host is there now.
    bool TrayThere();
    // The icon is shown on a tray.
    [[nodiscard]] bool IsShown() const { return m_icon && m_icon->isVisible(); }
    // The kind of tray the icon is shown on; None while it is not.
    [[nodiscard]] CTrayPresence::Kind ShownOn() const { return m_iconKind; }
    [[nodiscard]] const QIcon& Image() const { return m_image; }

    // What the icon reports, as the platform's tray would report it.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    [[nodiscard]] bool ClickPending() const { return m_bTrayClickPending; }

signals:
    // Every report of the icon, before it is acted on.
    void activated();
    // The window should come back: a double click, or a click on a StatusNotifier host.
    void restoreRequested();
    // The delayed single click's menu is about to be shown.
    void menuShown();
    // The tray host went away, and the icon with it.
    void trayLost();

private:
    void Follow();
    void Show(CTrayPresence::Kind kind);
    void OnDelayedClick();

    DelayStarter m_delayStarter;
    QMenu m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    CTrayPresence* m_presence = nullptr;
    CTrayPresence::Kind m_trayKind = CTrayPresence::Kind::None; // as last seen
    CTrayPresence::Kind m_iconKind = CTrayPresence::Kind::None;
    QIcon m_image;
    QString m_tip;
    bool m_bWanted = false;
    bool m_bTrayClickPending = false;
};

} // namespace app
