/*
 * Stands in for the desktop notification service on a bus the test supplies. It claims the
 * standard name and path, records each Notify call as a Notice with the id it returned, and lets
 * the test fire ActionInvoked as if a notification were clicked.
 */
#include "tests/ui/NotificationsStandIn.h"

namespace uitest {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

CNotificationsStandIn::CNotificationsStandIn(QDBusConnection bus, QStringList capabilities)
    : m_bus(std::move(bus)), m_capabilities(std::move(capabilities)) {
    // The path is registered before the name, and && skips the name if that fails, so IsServing is
    // true only when both succeed.
    m_serving =
        m_bus.registerObject(kPath, this,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
        m_bus.registerService(kService);
}

CNotificationsStandIn::~CNotificationsStandIn() {
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
}

void CNotificationsStandIn::Invoke(uint id, const QString& key) {
    emit ActionInvoked(id, key);
}

uint CNotificationsStandIn::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                   const QString& summary, const QString& body,
                                   const QStringList& actions, const QVariantMap& hints,
                                   int timeout) {
    // As the services do: a notification that replaces another keeps its id.
    const uint id = replacesId != 0 ? replacesId : ++m_lastId;
    m_notices.push_back({appName, replacesId, appIcon, summary, body, actions, hints, timeout, id});
    return id;
}

} // namespace uitest
