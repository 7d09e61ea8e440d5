#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace uitest {

// Takes the place of the desktop's notification service on a bus of the test's own: it
// owns org.freedesktop.Notifications there, answers with the capabilities it is given,
// and notes every notification.
class CNotificationsStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0; // the id answered
    };

    // Serves on bus; IsServing says whether it got the name and the object path.
    CNotificationsStandIn(QDBusConnection bus, QStringList capabilities);
    ~CNotificationsStandIn() override;
    CNotificationsStandIn(const CNotificationsStandIn&) = delete;
    CNotificationsStandIn& operator=(const CNotificationsStandIn&) = delete;

    bool IsServing() const { return m_serving; }
    const std::vector<Notice>& Notices() const { return m_notices; }

    // Reports a click on the action key of the notification id, as the service does.
    void Invoke(uint id, const QString& key);

public slots:
    QStringList GetCapabilities() const { return m_capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout);

signals:
    void ActionInvoked(uint id, const QString& actionKey);

private:
    QDBusConnection m_bus;
    QStringList m_capabilities;
    bool m_serving = false;
    std::vector<Notice> m_notices;
    uint m_lastId = 0;
};

} // namespace uitest
