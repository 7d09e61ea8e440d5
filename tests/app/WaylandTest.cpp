#include "platform/text/GbkCodec.h"
#include "tests/app/AppFixture.h"
#include "tests/support/HeadlessWeston.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/NotificationsStandIn.h"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <memory>

// The vornclient program itself as a native Wayland client of a headless weston, with a
// stand-in for the desktop's notification service on a private session bus.
class WaylandTest : public QObject {
    Q_OBJECT

private:
    apptest::CGatewayFixture m_gateway;
    // Created in initTestCase only after the Wayland plugin check; Prepare dereferences it and
    // m_bus, so it relies on initTestCase having brought both up.
    std::unique_ptr<testsupport::CHeadlessWeston> m_weston;
    std::unique_ptr<testsupport::CTempFolder> m_busFolder;
    std::unique_ptr<testsupport::CPrivateBus> m_bus;

    // Where no compositor can run here the test skips, unless it must run (CI).
    static void Unavailable(const QString& why) {
        if (testsupport::CHeadlessWeston::Required()) {
            QFAIL(qPrintable(QStringLiteral("VORN_REQUIRE_WAYLAND=1, but ") + why));
        }
        QSKIP(qPrintable(why));
    }

    // A vornclient in folder on the compositor and the private bus, with an "xdg-open" on
    // its PATH that notes what it is asked to open.
    void Prepare(QProcess& program, const QTemporaryDir& folder) const {
        QDir(folder.path()).mkpath(QStringLiteral("bin"));
        QFile opener(folder.path() + QStringLiteral("/bin/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\necho \"$*\" >> \"$PWD/opened.log\"\n");
        opener.close();
        // The owner needs the execute bit, or the PATH lookup would skip the script.
        QVERIFY(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No desktop of the test's host: Qt opens links with xdg-open then.
        for (const char* variable : {"DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                     "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
            environment.remove(QString::fromLatin1(variable));
        }
        // Forces the native Wayland platform so the client cannot fall back to another display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"),
                           QString::fromLatin1(testsupport::CHeadlessWeston::kDisplay));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           QString::fromStdString(m_weston->RuntimeDir().string()));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QString::fromStdString(m_bus->Address()));
        // Prepending the folder's bin makes this xdg-open win over any system one.
        environment.insert(QStringLiteral("PATH"),
                           folder.path() + QStringLiteral("/bin:") + environment.value("PATH"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        program.setProgram(QStringLiteral(VORNCLIENT_PATH));
        // The instance socket lives in the per-test folder, so each run gets its own name.
        program.setArguments({QStringLiteral("--instance-name"),
                              folder.path() + QStringLiteral("/vornclient.socket")});
    }

private slots: // NOLINT(readability-redundant-access-specifiers): a Qt section
    void initTestCase() {
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                               QStringLiteral("/platforms/libqwayland-generic.so");
        if (!QFileInfo::exists(plugin)) {
            Unavailable(QStringLiteral("Qt's Wayland platform (qt6-wayland) is not installed"));
        }
        m_weston = std::make_unique<testsupport::CHeadlessWeston>();
        if (!m_weston->IsUp()) {
            Unavailable(QStringLiteral("weston did not start: ") +
                        QString::fromStdString(m_weston->Log()));
        }
        m_busFolder = std::make_unique<testsupport::CTempFolder>();
        // Unlike the window tests, this bus is the session bus, which is where notification
        // services are found.
        m_bus = std::make_unique<testsupport::CPrivateBus>(*m_busFolder,
                                                           testsupport::CPrivateBus::Kind::Session);
        QVERIFY(m_bus->IsUp());
        QVERIFY(m_gateway.Start());
    }

    void cleanupTestCase() {
        // Teardown runs in the reverse of the start order: gateway, then bus, then weston.
        m_gateway.Stop();
        m_bus.reset();
        m_weston.reset();
    }

    // The window starts natively on Wayland and logs on automatically; the operator's
    // announcements reach the notification service, and its "更多" opens the gateway site.
    void announcementsBecomeADesktopNotification() {
        m_gateway.PublishAnnouncements(platform::GbkFromLiteral(
            "<message-list><message><title>周六凌晨网络维护</title><body>暂停服务</body>"
            "<url>http://localhost/n/1</url></message><message><title>Fee schedule</title>"
            "<body>-</body><url>http://localhost/n/2</url></message></message-list>"));
        uitest::CNotificationsStandIn service(
            QDBusConnection::connectToBus(QString::fromStdString(m_bus->Address()),
                                          QStringLiteral("notifications")),
            {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
        QVERIFY(service.IsServing());
        QTemporaryDir folder;
        const std::filesystem::path path = folder.path().toStdString();
        m_gateway.WriteClientFolder(path);
        apptest::SaveAccount(path, apptest::Account("erin", "Erin-pass-5", true), true, true);
        QProcess program;
        Prepare(program, folder);
        program.start();
        QVERIFY(program.waitForStarted());

        // "ok 1" means the gateway counts one open connection for erin, made without any input, so
        // the saved account logged on by itself.
        QTRY_COMPARE_WITH_TIMEOUT(m_gateway.Control("connections erin"), std::string("ok 1"),
                                  30000);
        QTRY_COMPARE_WITH_TIMEOUT(service.Notices().size(), std::size_t{1}, 30000);
        const uitest::CNotificationsStandIn::Notice notice = service.Notices().front();
        QCOMPARE(notice.appName, QStringLiteral("vornclient"));
        QCOMPARE(notice.summary, QStringLiteral("校园网公告"));
        // Each message's title is numbered from 1 in list order and joined with newlines; the
        // bodies and URLs are not shown.
        QCOMPARE(notice.body, QStringLiteral("1. 周六凌晨网络维护\n2. Fee schedule"));
        QCOMPARE(notice.actions, (QStringList{QStringLiteral("more"), QStringLiteral("更多")}));

        service.Invoke(notice.id, QStringLiteral("more"));
        const QString opened = folder.path() + QStringLiteral("/opened.log");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(opened).size() > 0, 30000);
        QFile log(opened);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("https://localhost\n"));

        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(20000));
        const QByteArray errors = program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, errors.constData());
        QCOMPARE(m_gateway.Control("connections erin"), std::string("ok 0"));
        // Qt warned of nothing: no window opacity, no fallback to XWayland, no activation.
        QCOMPARE(errors, QByteArray());
    }
};

// The test process itself shows no GUI; only the child uses the Wayland platform.
QTEST_GUILESS_MAIN(WaylandTest)
#include "WaylandTest.moc"
