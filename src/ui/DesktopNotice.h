#pragma once

#include "announce/NotificationPopup.h"
#include "announce/VORNNotificationMessage.h"
#include "ui/LinkCommand.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class CMessageBox;
}

namespace ui {

// The announcements as a desktop notification, where the platform cannot place the popup
// (Wayland): the desktop's notification service (org.freedesktop.Notifications on the
// session bus) shows "校园网公告" with the numbered titles as its body and the action "更多",
// which opens the gateway site's home page through the url policy, as the popup's "更多"
// does. Each notification replaces the one before.
//
// When no notification service answers, the announcements go to the fallback popup
// instead, so they still reach the user.
//
// The feed calls AddMessage and Popup from its own thread; they hand the bus work to the
// UI thread without waiting for it. Everything else runs on the UI thread. The feed must
// be stopped before the notice is destroyed.
class CDesktopNotice : public QObject, public announce::CNotificationPopup {
    Q_OBJECT

public:
    static constexpr int kLineCount = 4;

    // "更多" opens https://gatewayHost. messages shows "No Command" when the policy
    // refuses it; messages and fallback must outlive the notice.
    CDesktopNotice(const std::string& gatewayHost, platform::CMessageBox& messages,
                   announce::CNotificationPopup& fallback,
                   QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~CDesktopNotice() override;
    CDesktopNotice(const CDesktopNotice&) = delete;
    CDesktopNotice& operator=(const CDesktopNotice&) = delete;

    // Any thread. Keeps message for the next notification and answers true; false when
    // four are kept already.
    bool AddMessage(const announce::CVORNNotificationMessage& message) override;

    // Any thread. Sends the kept announcements as one notification and answers true; false,
    // changing nothing, when none is kept.
    bool Popup() override;

signals:
    // The service showed a notification under id.
    void delivered(uint id);
    // No service answered; the records went to the fallback popup.
    void fellBack();

private:
    using Records = std::vector<announce::CVORNNotificationMessage>;

    // The service's signal, through the bus.
    Q_SLOT void OnActionInvoked(uint id, const QString& action);

    // UI thread: asks the service what it can do, then notifies.
    void Send(const Records& records);
    void Notify(const Records& records, bool markup);
    void FallBack(const Records& records);

    QDBusConnection m_bus;
    platform::CMessageBox& m_messages;
    announce::CNotificationPopup& m_fallback;
    CLinkCommand m_more;

    std::mutex m_lock; // guards m_kept
    Records m_kept;

    uint m_noticeId = 0; // UI thread only: the id of the last notification shown
};

} // namespace ui
