/*
 * Shows the tray icon when a tray host is present and the icon is wanted, and handles its clicks.
 * Watch registers Follow as the presence's only listener, and SetWanted also calls Follow. Follow
 * destroys the QSystemTrayIcon or builds a new one, so the stored image and tooltip are there to
 * be applied again to each new icon. OnActivated handles the icon's reports; on a
 * non-StatusNotifier tray a single click only sets a pending flag and starts the delay, and
 * OnDelayedClick shows the menu if the flag is still set.
 */
#include "app/TrayIcon.h"

#include <QCursor>
#include <QTimer>

namespace app {

using Kind = CTrayPresence::Kind;

CTrayIcon::CTrayIcon(DelayStarter delayStarter, QObject* parent)
    : QObject(parent), m_delayStarter(std::move(delayStarter)) {
    if (!m_delayStarter) {
        // The timer's context is this object, so a delay still running when the icon is destroyed
        // never calls back.
        m_delayStarter = [this](std::function<void()> elapsed) {
            QTimer::singleShot(kClickDelayMs, this, std::move(elapsed));
        };
    }
    // The click stays pending until its menu has closed.
    connect(&m_menu, &QMenu::aboutToHide, this, [this] { m_bTrayClickPending = false; });
}

CTrayIcon::~CTrayIcon() {
    if (m_presence != nullptr) {
        // An empty listener, so the presence never calls Follow on a destroyed icon.
        m_presence->OnChange({});
    }
}

void CTrayIcon::Watch(CTrayPresence& presence) {
    m_presence = &presence;
    presence.OnChange([this] { Follow(); });
    Follow();
}

void CTrayIcon::SetWanted(bool wanted) {
    m_bWanted = wanted;
    Follow();
}

void CTrayIcon::SetIcon(const QIcon& icon) {
    m_image = icon;
    if (m_icon) {
        m_icon->setIcon(icon);
    }
}

void CTrayIcon::SetToolTip(const QString& tip) {
    m_tip = tip;
    if (m_icon) {
        m_icon->setToolTip(tip);
    }
}

bool CTrayIcon::TrayThere() {
    return m_presence != nullptr && m_presence->Current() != Kind::None;
}

void CTrayIcon::Follow() {
    const Kind before = m_trayKind;
    // Until Watch is called the tray counts as None, so no icon is shown.
    m_trayKind = m_presence != nullptr ? m_presence->Current() : Kind::None;
    if (!m_bWanted || m_trayKind == Kind::None) {
        m_icon.reset();
        m_iconKind = Kind::None;
    } else if (!m_icon || m_iconKind != m_trayKind) {
        Show(m_trayKind);
    }
    // Emitted only when a host goes away, not when the icon is unwanted or None is reported again.
    if (before != Kind::None && m_trayKind == Kind::None) {
        emit trayLost();
    }
}

// A fresh icon: Qt chooses between the StatusNotifier and the XEmbed way when it is made.
void CTrayIcon::Show(Kind kind) {
    m_icon = std::make_unique<QSystemTrayIcon>(m_image);
    m_iconKind = kind;
    m_icon->setToolTip(m_tip);
    m_icon->setContextMenu(&m_menu);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &CTrayIcon::OnActivated);
    m_icon->show();
}

void CTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    emit activated();
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        // Clears the first click's pending flag, so its delayed callback shows no menu.
        m_bTrayClickPending = false;
        emit restoreRequested();
        break;
    case QSystemTrayIcon::Trigger:
        if (m_iconKind == Kind::StatusNotifier) {
            emit restoreRequested();
            break;
        }
        m_bTrayClickPending = true;
        m_delayStarter([this] { OnDelayedClick(); });
        break;
    default:
        // The context menu opens by itself on a right click.
        break;
    }
}

void CTrayIcon::OnDelayedClick() {
    // Reported even when nothing is pending.
    emit activated();
    if (!m_bTrayClickPending) {
        return;
    }
    emit menuShown();
    m_menu.popup(QCursor::pos());
}

} // namespace app
