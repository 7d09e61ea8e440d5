#include "app/ControlIds.h"
#include "app/DesktopTrayPresence.h"
#include "app/VORNClientDlg.h"
#include "tests/app/AppFixture.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fstream>

using apptest::WindowUnderTest;
using Kind = app::CTrayPresence::Kind;

namespace {

// The desktop's tray hosts as the test makes them come and go.
class CStandInTrays final : public app::CTrayPresence {
public:
    Kind Current() override { return m_kind; }
    void OnChange(std::function<void()> changed) override { m_changed = std::move(changed); }

    void Become(Kind kind) {
        m_kind = kind;
        if (m_changed) {
            m_changed();
        }
    }

private:
    Kind m_kind = Kind::None;
    std::function<void()> m_changed;
};

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

QMenu* WindowTools(app::CVORNClientDlg& window) {
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == Utf8("工具(&T)")) {
            return action->menu();
        }
    }
    return nullptr;
}

QMenu* TrayTools(app::CVORNClientDlg& window) {
    for (QAction* action : window.Tray().Menu().actions()) {
        if (action->menu() != nullptr) {
            return action->menu();
        }
    }
    return nullptr;
}

} // namespace

// The tray as desktops have it: late, gone, of either kind or none; the window's own menu
// for a desktop without one; and the start, which shows the window before anything else.
class TrayTest : public apptest::CWindowSuite {
    Q_OBJECT

private:
    CStandInTrays m_trays;

    std::unique_ptr<WindowUnderTest>
    MakeWindow(std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        return std::make_unique<WindowUnderTest>(
            Folder(), timeout, app::CTrayIcon::DelayStarter{},
            [this](app::WindowOptions& options) { options.trayPresence = &m_trays; });
    }

private slots:
    void init() {
        NewClientFolder();
        m_trays.Become(Kind::None);
    }

    // A panel that starts after the program still gets the icon; one that ends takes it,
    // and the hidden window comes back, as it could not be reached otherwise.
    void iconFollowsATrayThatComesLateAndGoes() {
        auto test = MakeWindow();
        app::CVORNClientDlg& window = *test->window;
        window.Initialise();
        window.show();
        QVERIFY(!window.Tray().IsShown());
        QVERIFY(!window.UsesTray());
        m_trays.Become(Kind::XEmbed);
        QVERIFY(window.Tray().IsShown());
        QCOMPARE(window.Tray().ShownOn(), Kind::XEmbed);
        QVERIFY(!window.Tray().Image().isNull());
        window.close();
        QVERIFY(window.IsHidden());
        QSignalSpy lost(&window.Tray(), &app::CTrayIcon::trayLost);
        m_trays.Become(Kind::None);
        QCOMPARE(lost.count(), 1);
        QVERIFY(!window.Tray().IsShown());
        QVERIFY(!window.IsHidden());
        QVERIFY(window.isVisible());
        // A host of the other kind: the icon is made anew for it.
        m_trays.Become(Kind::StatusNotifier);
        QCOMPARE(window.Tray().ShownOn(), Kind::StatusNotifier);
    }

    // Close, minimise and Escape ask whether a tray is there when they happen.
    void hidingDecidesAtTheMoment_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("tray");
        for (const char* how : {"close", "minimise", "escape"}) {
            QTest::addRow("%s, tray", how) << QString::fromLatin1(how) << true;
            QTest::addRow("%s, none", how) << QString::fromLatin1(how) << false;
        }
    }
    void hidingDecidesAtTheMoment() {
        QFETCH(QString, how);
        QFETCH(bool, tray);
        // Known at the start, then the other way round at the moment of hiding.
        m_trays.Become(tray ? Kind::None : Kind::XEmbed);
        auto test = MakeWindow();
        app::CVORNClientDlg& window = *test->window;
        window.Initialise();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        m_trays.Become(tray ? Kind::XEmbed : Kind::None);
        QSignalSpy quit(&window, &app::CVORNClientDlg::quitRequested);
        if (how == QLatin1String("close")) {
            window.close();
        } else if (how == QLatin1String("minimise")) {
            window.showMinimized();
        } else {
            QTest::keyClick(&window, Qt::Key_Escape);
        }
        QTRY_COMPARE(window.IsHidden(), tray);
        QCOMPARE(window.isVisible(), !tray);
        // Without a tray, close is the exit, which quits when not connected.
        QCOMPARE(quit.count(), !tray && how == QLatin1String("close") ? 1 : 0);
    }

    // A StatusNotifier host reports no double click: one click restores the window at once.
    // An XEmbed tray keeps its delayed menu, which a double click cancels.
    void clickOnEachKindOfTray_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("restoredAtOnce");
        QTest::newRow("status notifier") << static_cast<int>(Kind::StatusNotifier) << true;
        QTest::newRow("xembed") << static_cast<int>(Kind::XEmbed) << false;
    }
    void clickOnEachKindOfTray() {
        QFETCH(int, kind);
        QFETCH(bool, restoredAtOnce);
        m_trays.Become(static_cast<Kind>(kind));
        std::function<void()> pendingDelay;
        WindowUnderTest test(
            Folder(), std::chrono::seconds(15),
            [&](std::function<void()> elapsed) { pendingDelay = std::move(elapsed); },
            [this](app::WindowOptions& options) { options.trayPresence = &m_trays; });
        app::CVORNClientDlg& window = *test.window;
        window.Initialise();
        window.show();
        window.close();
        QVERIFY(window.IsHidden());
        QSignalSpy menus(&window.Tray(), &app::CTrayIcon::menuShown);
        window.Tray().OnActivated(QSystemTrayIcon::Trigger);
        QCOMPARE(!window.IsHidden(), restoredAtOnce);
        QCOMPARE(static_cast<bool>(pendingDelay), !restoredAtOnce);
        if (pendingDelay) {
            window.Tray().OnActivated(QSystemTrayIcon::DoubleClick);
            std::exchange(pendingDelay, {})();
            QVERIFY(!window.IsHidden());
        }
        QVERIFY(window.isVisible());
        QCOMPARE(menus.count(), 0);
    }

    // Settings that cannot be read make no tray icon: close is then the exit, even where a
    // tray is.
    void unreadableSettingsMakeCloseExit() {
        {
            std::ofstream out(Folder() / "config", std::ios::binary);
            out << std::string(512, '\x5a');
        }
        m_trays.Become(Kind::XEmbed);
        auto test = MakeWindow();
        app::CVORNClientDlg& window = *test->window;
        window.Initialise();
        window.show();
        QVERIFY(!window.Tray().IsShown());
        QSignalSpy quit(&window, &app::CVORNClientDlg::quitRequested);
        window.close();
        QCOMPARE(quit.count(), 1);
        QVERIFY(!window.IsHidden());
    }

    // The tray menu's switches are in the window's tools menu too: the same items, so a
    // change in one menu shows in the other and does what the tray's does.
    void switchesAreInTheWindowMenuToo() {
        auto test = MakeWindow();
        app::CVORNClientDlg& window = *test->window;
        window.Initialise();
        QMenu* windowTools = WindowTools(window);
        QMenu* trayTools = TrayTools(window);
        QVERIFY(windowTools != nullptr && trayTools != nullptr);
        for (const char* name : {"autostart", "reconnectItem"}) {
            QAction* inWindow = nullptr;
            for (QAction* action : windowTools->actions()) {
                inWindow = action->objectName() == QLatin1String(name) ? action : inWindow;
            }
            QVERIFY2(inWindow != nullptr, name);
            QVERIFY(trayTools->actions().contains(inWindow));
        }
        QAction& reconnect = *window.Keeper().MenuItem();
        QCOMPARE(reconnect.text(), Utf8("断线自动重连"));
        const bool before = window.Keeper().IsEnabled();
        reconnect.trigger();
        QCOMPARE(window.Keeper().IsEnabled(), !before);
        QCOMPARE(reconnect.isChecked(), !before);
        // Saved: a new window reads it back.
        test.reset();
        auto again = MakeWindow();
        again->window->Initialise();
        QCOMPARE(again->window->Keeper().IsEnabled(), !before);
    }

    // The window paints before the start-up runs; the automatic log-on is an ordinary busy
    // command, during which the window goes on painting and the gateway commands wait.
    void startShowsTheWindowBeforeTheLogOn() {
        testsupport::CSilentListener silent;
        m_gateway.WriteClientFolder(Folder(), false, silent.Port());
        apptest::SaveAccount(Folder(), apptest::Account("carol", "Carol-pw-7", true), true, true);
        auto test = MakeWindow(std::chrono::milliseconds(1500));
        app::CVORNClientDlg& window = *test->window;
        const auto* connect =
            window.findChild<QPushButton*>(QStringLiteral("id%1").arg(app::kIdConnect));
        struct PaintCounter : QObject {
            const app::CVORNClientDlg* window = nullptr;
            const QPushButton* connect = nullptr;
            int beforeBusy = 0;
            int whileBusy = 0;
            bool connectOffWhileBusy = true;
            bool eventFilter(QObject* /*watched*/, QEvent* event) override {
                if (event->type() == QEvent::Paint) {
                    ++(window->IsBusy() ? whileBusy : beforeBusy);
                    connectOffWhileBusy =
                        connectOffWhileBusy && (!window->IsBusy() || !connect->isEnabled());
                }
                return false;
            }
        } counter;
        counter.window = &window;
        counter.connect = connect;
        window.installEventFilter(&counter);
        QSignalSpy busy(&window.Gate(), &app::CCommandGate::busyChanged);
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &window, [&] { window.update(); });
        ticker.start(50);
        window.Start();
        QVERIFY(window.isVisible());
        QCOMPARE(busy.count(), 0);
        QTRY_VERIFY(busy.count() > 0);
        QVERIFY(counter.beforeBusy > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsBusy(), 20000);
        QVERIFY(counter.whileBusy > 0);
        QVERIFY(counter.connectOffWhileBusy);
        QCOMPARE(test->Shown().size(), 1); // the time-out
        QVERIFY(connect->isEnabled());
    }

    // A window that gets no paint (started minimised) still starts, and only once.
    void startWithoutAPaintStillInitialises() {
        struct PaintEater : QObject {
            const QWidget* window = nullptr;
            bool eventFilter(QObject* watched, QEvent* event) override {
                return watched == window && event->type() == QEvent::Paint;
            }
        } eater;
        auto test = MakeWindow();
        app::CVORNClientDlg& window = *test->window;
        eater.window = &window;
        // Application filters installed later see events first.
        qApp->installEventFilter(&eater);
        QSignalSpy busy(&window.Gate(), &app::CCommandGate::busyChanged);
        window.Start();
        QTRY_VERIFY(busy.count() > 0);
        qApp->removeEventFilter(&eater);
        window.update();
        QTest::qWait(2 * app::CVORNClientDlg::kStartPaintWaitMs);
        QCOMPARE(busy.count(), 2); // one initialisation: busy, then idle
    }

    // The desktop's watch: a StatusNotifierWatcher that comes and goes on the session bus.
    void desktopWatchSeesTheStatusNotifierWatcher() {
        testsupport::CTempFolder folder;
        testsupport::CPrivateBus bus(folder);
        QVERIFY(bus.IsUp());
        const QString address = QString::fromStdString(bus.Address());
        QDBusConnection mine = QDBusConnection::connectToBus(address, QStringLiteral("presence"));
        QDBusConnection panel = QDBusConnection::connectToBus(address, QStringLiteral("panel"));
        QVERIFY(mine.isConnected() && panel.isConnected());
        {
            app::CDesktopTrayPresence presence(mine);
            int changes = 0;
            presence.OnChange([&] { ++changes; });
            QCOMPARE(presence.Current(), Kind::None);
            QVERIFY(
                panel.registerService(QLatin1String(app::CDesktopTrayPresence::kWatcherService)));
            QTRY_COMPARE(changes, 1);
            QCOMPARE(presence.Current(), Kind::StatusNotifier);
            QVERIFY(
                panel.unregisterService(QLatin1String(app::CDesktopTrayPresence::kWatcherService)));
            QTRY_COMPARE(changes, 2);
            QCOMPARE(presence.Current(), Kind::None);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("presence"));
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    }
};

QTEST_MAIN(TrayTest)
#include "TrayTest.moc"
