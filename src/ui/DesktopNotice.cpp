/*
 * Shows announcement titles through the freedesktop notification service over D-Bus, and hands
 * them to a fallback popup when the service fails. AddMessage and Popup may run on the feed's
 * thread and share only m_kept, under m_lock; Popup moves the batch out and queues Send on this
 * object's thread. Send asks for the service's capabilities to learn whether it reads markup, then
 * Notify sends the notice, naming m_noticeId as the one to replace; an error from either call
 * sends the batch to FallBack. OnActionInvoked opens the gateway page when "更多" is chosen on the
 * last notice shown.
 */
#include "ui/DesktopNotice.h"

#include "ui/QtGbk.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace ui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kMoreAction = QStringLiteral("more");
const QString kDesktopEntry = QStringLiteral("vornclient");
constexpr int kServerTimeout = -1; // the service decides how long it shows

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// The body of a notification: "n. title" lines. Where the service reads markup the titles
// are escaped, so that an operator's title can neither format the text nor add a link that
// would bypass the url policy.
QString Body(const std::vector<announce::CVORNNotificationMessage>& records, bool markup) {
    QStringList lines;
    for (const auto& record : records) {
        // Titles are held in GBK and are converted before they go on the bus.
        const QString title = FromGbk(record.Title());
        // The number is taken before the line is appended, so the first record reads "1. ", the
        // second "2. ".
        lines << QStringLiteral("%1. ").arg(lines.size() + 1) +
                     (markup ? title.toHtmlEscaped() : title);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

CDesktopNotice::CDesktopNotice(const std::string& gatewayHost, platform::CMessageBox& messages,
                               announce::CNotificationPopup& fallback, QDBusConnection bus,
                               QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_messages(messages), m_fallback(fallback) {
    // The link target is the gateway host over https, opened through CLinkCommand when the action
    // fires.
    m_more.Set(QStringLiteral("https://") + QString::fromStdString(gatewayHost));
    // Naming the service, not a connection, lets only its present owner's signals through.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString)));
}

CDesktopNotice::~CDesktopNotice() = default;

bool CDesktopNotice::AddMessage(const announce::CVORNNotificationMessage& message) {
    const std::lock_guard lock(m_lock);
    // At most kLineCount records wait for one notice; the fifth AddMessage before a Popup is
    // refused.
    if (m_kept.size() >= kLineCount) {
        return false;
    }
    m_kept.emplace_back(message.Title(), message.Body(), message.Url());
    return true;
}

bool CDesktopNotice::Popup() {
    Records records;
    {
        const std::lock_guard lock(m_lock);
        if (m_kept.empty()) {
            return false;
        }
        // Swapping leaves m_kept empty for the next batch and lets the lock go before any bus work
        // starts.
        records.swap(m_kept);
    }
    // The records are captured by copy, and a queued call runs Send later in the event loop of
    // this object's thread, not on the caller's.
    QMetaObject::invokeMethod(
        this, [this, records] { Send(records); }, Qt::QueuedConnection);
    return true;
}

void CDesktopNotice::Send(const Records& records) {
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(Call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, records](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                if (reply.isError()) {
                    FallBack(records);
                    return;
                }
                // Whether the service lists "body-markup" decides whether Body escapes the titles.
                Notify(records, reply.value().contains(QStringLiteral("body-markup")));
            });
}

void CDesktopNotice::Notify(const Records& records, bool markup) {
    QDBusMessage notify = Call(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry}};
    // The arguments follow the Notify signature: application name, the id to replace (0 asks for a
    // new notice), icon, summary, body, actions as key and label pairs, hints and timeout.
    notify << QCoreApplication::applicationName() << m_noticeId << kDesktopEntry
           << QStringLiteral("校园网公告") << Body(records, markup)
           << QStringList{kMoreAction, QStringLiteral("更多")} << hints << kServerTimeout;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, records](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError()) {
                    FallBack(records);
                    return;
                }
                // Keeping the id makes the next Notify replace this notice and lets
                // OnActionInvoked recognise its actions.
                m_noticeId = reply.value();
                emit delivered(m_noticeId);
            });
}

void CDesktopNotice::FallBack(const Records& records) {
    for (const auto& record : records) {
        m_fallback.AddMessage(record);
    }
    m_fallback.Popup();
    emit fellBack();
}

void CDesktopNotice::OnActionInvoked(uint id, const QString& action) {
    // Other programs' notifications report their actions on the same signal.
    if (m_noticeId != 0 && id == m_noticeId && action == kMoreAction) {
        m_more.Open(m_messages);
    }
}

} // namespace ui
