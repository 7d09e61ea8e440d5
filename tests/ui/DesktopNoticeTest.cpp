#include "ui/DesktopNotice.h"

#include "announce/VORNNotificationMessage.h"
#include "platform/text/GbkCodec.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"
#include "tests/support/fakes/ScriptedMessageBox.h"
#include "tests/ui/DialogDriver.h"
#include "tests/ui/NotificationsStandIn.h"
#include "tests/ui/UrlRecorder.h"
#include "ui/LinkStatic.h"
#include "ui/VORNNotificationBox.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <thread>

namespace {

using announce::CVORNNotificationMessage;
using uitest::CNotificationsStandIn;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QStringList kCapabilities{QStringLiteral("actions"), QStringLiteral("body")};

CVORNNotificationMessage Message(const QString& title,
                                 const char* url = "http://gateway.qel.example/n/1.htm") {
    // Titles are converted to GBK from their UTF-8 bytes. Every message shares the body "body"
    // and, unless a URL is given, the same URL.
    return {platform::GbkFromLiteral(title.toStdString()), "body", url};
}

// A connection of its own to the test's bus, under a name unique in the process.
QDBusConnection Connect(const std::string& address, const QString& name) {
    // connectToBus returns the existing connection when the name is already in use, so each caller
    // needs a fresh name to get a separate connection.
    return QDBusConnection::connectToBus(QString::fromStdString(address), name);
}

// A notice for gatewayHost on the private bus, with the real popup behind it.
struct Fixture {
    // Members are built in declaration order, so messages and then popup are complete before
    // notice is constructed with them.
    platform::CScriptedMessageBox messages;
    ui::CVORNNotificationBox popup;
    ui::CDesktopNotice notice;

    Fixture(const QDBusConnection& bus, const std::string& gatewayHost = "gateway.qel.example")
        : popup(gatewayHost, messages), notice(gatewayHost, messages, popup, bus) {
        // Zero animation times let the popup show and hide without waiting out an animation.
        popup.SetAnimationTimes(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    }

    void Send(const QStringList& titles) {
        for (const QString& title : titles) {
            // A failed QVERIFY here returns from Send only, and the calling test keeps running.
            QVERIFY(notice.AddMessage(Message(title)));
        }
        QVERIFY(notice.Popup());
    }
};

class DesktopNoticeTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::CTempFolder> m_folder;
    std::unique_ptr<testsupport::CPrivateBus> m_bus;
    // Counts connections so that each gets a name unique across all tests.
    int m_connections = 0;

    // A fresh connection to the private bus.
    QDBusConnection Connection() {
        return Connect(m_bus->Address(), QStringLiteral("connection%1").arg(++m_connections));
    }

private slots: // NOLINT(readability-redundant-access-specifiers): a Qt section
    void initTestCase();
    void NotifiesTheNumberedTitlesWithMore();
    void KeepsFourAndSendsOnlyWhatItKept();
    void EscapesTitlesWhereTheServiceReadsMarkup_data();
    void EscapesTitlesWhereTheServiceReadsMarkup();
    void MoreOpensTheSitePageThroughTheUrlPolicy_data();
    void MoreOpensTheSitePageThroughTheUrlPolicy();
    void IgnoresOtherNotificationsAndStrangers();
    void WithoutAServiceThePopupShowsThem();
    void FeedThreadNeverWaitsForTheBus();
};

void DesktopNoticeTest::initTestCase() {
    m_folder = std::make_unique<testsupport::CTempFolder>();
    // One private session bus in a temporary folder serves every test. m_bus is declared after
    // m_folder, so it is destroyed first.
    m_bus = std::make_unique<testsupport::CPrivateBus>(*m_folder,
                                                       testsupport::CPrivateBus::Kind::Session);
    QVERIFY(m_bus->IsUp());
}

void DesktopNoticeTest::NotifiesTheNumberedTitlesWithMore() {
    const CNotificationsStandIn service(Connection(), kCapabilities);
    QVERIFY(service.IsServing());
    Fixture fixture(Connection());
    const QSignalSpy delivered(&fixture.notice, &ui::CDesktopNotice::delivered);
    fixture.Send(
        {QStringLiteral("停电通知"), QStringLiteral("网费调整"), QStringLiteral("新生入网")});
    QTRY_COMPARE(delivered.size(), 1);
    QCOMPARE(service.Notices().size(), std::size_t{1});
    const CNotificationsStandIn::Notice first = service.Notices().front();
    QCOMPARE(first.summary, QStringLiteral("校园网公告"));
    // Titles are numbered from 1 and joined by newlines into one body. The actions pair the key
    // "more" with its label.
    QCOMPARE(first.body, QStringLiteral("1. 停电通知\n2. 网费调整\n3. 新生入网"));
    QCOMPARE(first.actions, (QStringList{QStringLiteral("more"), QStringLiteral("更多")}));
    QCOMPARE(first.appIcon, QStringLiteral("vornclient"));
    QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("vornclient"));
    QCOMPARE(first.replacesId, 0U);
    QCOMPARE(first.timeout, -1);
    // delivered carries the id the service assigned, and the next send passes that id as
    // replacesId.
    QCOMPARE(delivered.front().front().toUInt(), first.id);
    // The next fetch's announcements take the place of the shown ones, numbered from 1.
    fixture.Send({QStringLiteral("恢复供电")});
    QTRY_COMPARE(delivered.size(), 2);
    QCOMPARE(service.Notices().back().replacesId, first.id);
    QCOMPARE(service.Notices().back().body, QStringLiteral("1. 恢复供电"));
    // While a service answers, the popup is never shown.
    QVERIFY(!fixture.popup.isVisible());
}

void DesktopNoticeTest::KeepsFourAndSendsOnlyWhatItKept() {
    const CNotificationsStandIn service(Connection(), kCapabilities);
    Fixture fixture(Connection());
    // Popup with nothing queued answers false and sends nothing.
    QVERIFY(!fixture.notice.Popup());
    for (int n = 1; n <= 4; ++n) {
        QVERIFY(fixture.notice.AddMessage(Message(QString::number(n))));
    }
    // The queue holds four messages, and a fifth is refused while those four are unsent.
    QVERIFY(!fixture.notice.AddMessage(Message(QStringLiteral("5"))));
    const QSignalSpy delivered(&fixture.notice, &ui::CDesktopNotice::delivered);
    QVERIFY(fixture.notice.Popup());
    // The first Popup takes the whole queue, so the second finds it empty.
    QVERIFY(!fixture.notice.Popup());
    QTRY_COMPARE(delivered.size(), 1);
    QCOMPARE(service.Notices().size(), std::size_t{1});
    QCOMPARE(service.Notices().front().body, QStringLiteral("1. 1\n2. 2\n3. 3\n4. 4"));
    // Sent, the four make room for the next ones.
    QVERIFY(fixture.notice.AddMessage(Message(QStringLiteral("5"))));
}

void DesktopNoticeTest::EscapesTitlesWhereTheServiceReadsMarkup_data() {
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    // The markup row spells out the escaped form of this same title, with &, <, > and the double
    // quote replaced by entities.
    const QString title = QStringLiteral("<a href=\"file:///etc/passwd\">通知</a> & <b>更正</b>");
    QTest::newRow("markup") << QStringList{QStringLiteral("actions"), QStringLiteral("body"),
                                           QStringLiteral("body-markup")}
                            << QStringLiteral("1. &lt;a href=&quot;file:///etc/passwd&quot;&gt;"
                                              "通知&lt;/a&gt; &amp; &lt;b&gt;更正&lt;/b&gt;");
    // Without body-markup the title is sent as given, after its number.
    QTest::newRow("plain text") << kCapabilities << QStringLiteral("1. ") + title;
}

void DesktopNoticeTest::EscapesTitlesWhereTheServiceReadsMarkup() {
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    const CNotificationsStandIn service(Connection(), capabilities);
    Fixture fixture(Connection());
    const QSignalSpy delivered(&fixture.notice, &ui::CDesktopNotice::delivered);
    fixture.Send({QStringLiteral("<a href=\"file:///etc/passwd\">通知</a> & <b>更正</b>")});
    QTRY_COMPARE(delivered.size(), 1);
    QCOMPARE(service.Notices().front().body, body);
}

void DesktopNoticeTest::MoreOpensTheSitePageThroughTheUrlPolicy_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("opened");
    QTest::newRow("site") << "gateway.qel.example"
                          << "https://gateway.qel.example";
    // Longer than a link's command holds: the popup's "更多" opens nothing either.
    QTest::newRow("too long for a link")
        << QString(ui::CLinkStatic::kMaxCommandLength, QChar('a')) + QStringLiteral(".example")
        << QString();
    // A host with spaces and a path is refused like the over-long one, so both rows expect nothing
    // to be opened.
    QTest::newRow("not an address") << "gate way/../x" << QString();
}

void DesktopNoticeTest::MoreOpensTheSitePageThroughTheUrlPolicy() {
    QFETCH(QString, host);
    QFETCH(QString, opened);
    const uitest::CUrlRecorder browser;
    CNotificationsStandIn service(Connection(), kCapabilities);
    Fixture fixture(Connection(), host.toStdString());
    const QSignalSpy delivered(&fixture.notice, &ui::CDesktopNotice::delivered);
    fixture.Send({QStringLiteral("通知")});
    QTRY_COMPARE(delivered.size(), 1);
    service.Invoke(service.Notices().front().id, QStringLiteral("more"));
    if (!opened.isEmpty()) {
        QTRY_COMPARE(browser.Opened(), QStringList{opened});
        QVERIFY(fixture.messages.ShownBoxes().empty());
        return;
    }
    // A refused host shows one "No Command" box. The box arrives asynchronously after the action's
    // signal, hence QTRY.
    QTRY_COMPARE(fixture.messages.ShownBoxes().size(), std::size_t{1});
    QCOMPARE(fixture.messages.ShownBoxes().front().text, std::string("No Command"));
    QVERIFY(browser.Opened().isEmpty());
    // The popup's own "更多" for the same host does just the same.
    fixture.popup.AddMessage(Message(QStringLiteral("通知")));
    fixture.popup.Popup();
    QTRY_VERIFY(fixture.popup.isVisible());
    // Clicking control 1046 adds a second box and still opens nothing.
    QTest::mouseClick(uitest::Control(fixture.popup, 1046), Qt::LeftButton);
    QCOMPARE(fixture.messages.ShownBoxes().size(), std::size_t{2});
    QVERIFY(browser.Opened().isEmpty());
}

// Every program's notifications report their actions on the one signal, and any program on
// the bus can send a signal of that name: only the service's own, for this notice's
// notification and its "更多", open the page.
void DesktopNoticeTest::IgnoresOtherNotificationsAndStrangers() {
    const uitest::CUrlRecorder browser;
    CNotificationsStandIn service(Connection(), kCapabilities);
    Fixture fixture(Connection());
    const QSignalSpy delivered(&fixture.notice, &ui::CDesktopNotice::delivered);
    fixture.Send({QStringLiteral("通知")});
    QTRY_COMPARE(delivered.size(), 1);
    const uint id = service.Notices().front().id;
    // Neither another notification's "more" nor this notification's "default" action opens
    // anything.
    service.Invoke(id + 1, QStringLiteral("more"));
    service.Invoke(id, QStringLiteral("default"));
    QDBusConnection stranger = Connection();
    // Uses the same path, interface and member as the service's signal, but is sent from the
    // stranger's own connection rather than the service's.
    QDBusMessage forged = QDBusMessage::createSignal(
        kPath, QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    forged << id << QStringLiteral("more");
    QVERIFY(stranger.send(forged));
    // A call answered by the bus after the forged signal: the bus has passed the signal on
    // by then, ahead of the service's genuine one below.
    QVERIFY(stranger.interface()->isServiceRegistered(kService).value());
    service.Invoke(id, QStringLiteral("more"));
    // Waits for the genuine open. processEvents then lets any stray open arrive before the exact
    // comparison, so a second URL caused by the forged signal would fail it.
    QTRY_COMPARE(browser.Opened().size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(browser.Opened(), QStringList{QStringLiteral("https://gateway.qel.example")});
}

// No notification service on the bus: the announcements still reach the user, on the
// popup, each line opening its own url.
void DesktopNoticeTest::WithoutAServiceThePopupShowsThem() {
    const uitest::CUrlRecorder browser;
    Fixture fixture(Connection());
    // fellBack fires once the notice finds no service on the bus and hands the messages to the
    // popup.
    const QSignalSpy fellBack(&fixture.notice, &ui::CDesktopNotice::fellBack);
    QVERIFY(fixture.notice.AddMessage(
        Message(QStringLiteral("停电通知"), "https://gateway.qel.example/n/7.htm")));
    QVERIFY(fixture.notice.AddMessage(Message(QStringLiteral("网费调整"))));
    QVERIFY(fixture.notice.Popup());
    QTRY_COMPARE(fellBack.size(), 1);
    QTRY_VERIFY(fixture.popup.isVisible());
    // Controls 1048 and 1049 hold the first and second lines, each a link to its own message's
    // URL.
    auto* line = qobject_cast<ui::CLinkStatic*>(uitest::Control(fixture.popup, 1048));
    QVERIFY(line != nullptr);
    QCOMPARE(line->text(), QStringLiteral("1. 停电通知"));
    QCOMPARE(qobject_cast<ui::CLinkStatic*>(uitest::Control(fixture.popup, 1049))->text(),
             QStringLiteral("2. 网费调整"));
    QTest::mouseClick(line, Qt::LeftButton);
    // The first line opens its own message's URL, not the gateway page that "更多" opens.
    QCOMPARE(browser.Opened(), QStringList{QStringLiteral("https://gateway.qel.example/n/7.htm")});
}

void DesktopNoticeTest::FeedThreadNeverWaitsForTheBus() {
    const CNotificationsStandIn service(Connection(), kCapabilities);
    Fixture fixture(Connection());
    const QSignalSpy delivered(&fixture.notice, &ui::CDesktopNotice::delivered);
    bool added = false;
    bool shown = false;
    // The UI thread, which serves the stand-in too, handles nothing until the calls return.
    std::thread feed([&] {
        added = fixture.notice.AddMessage(Message(QStringLiteral("从工作线程")));
        shown = fixture.notice.Popup();
    });
    feed.join();
    QVERIFY(added);
    QVERIFY(shown);
    QVERIFY(service.Notices().empty());
    QTRY_COMPARE(delivered.size(), 1);
    QCOMPARE(service.Notices().front().body, QStringLiteral("1. 从工作线程"));
}

} // namespace

QTEST_MAIN(DesktopNoticeTest)
#include "DesktopNoticeTest.moc"
