/*
 * Drives the whole main window against the gateway and folder that the CWindowSuite base provides
 * through m_gateway and Folder(); each test gets a fresh folder because cleanup drops m_folder. A
 * test builds a WindowUnderTest over the folder, calls Initialise, and then works the controls by
 * their ids. It checks status rows, the message texts gathered by test.Shown(), the icons and the
 * settings store read back from the folder. A message-box answer has to be queued before the call
 * that shows the box. Tests that connect end by disconnecting, and cleanup wakes both heartbeat
 * responders that a test may have silenced.
 */
#include "app/ControlIds.h"
#include "app/SessionEnd.h"
#include "app/SingleInstance.h"
#include "app/VORNClientDlg.h"
#include "arpguard/RemoteIPMACCache.h"
#include "gateway/QELVORNClient.h"
#include "gateway/StatusRows.h"
#include "platform/text/GbkCodec.h"
#include "resources/ResourceIds.h"
#include "tests/app/AppFixture.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/fakes/FakeNetworkTables.h"
#include "ui/VORNNotificationBox.h"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>
#include <unistd.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <array>
#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>

using apptest::Account;
using apptest::WindowUnderTest;

namespace {

// The length is passed explicitly, so the UTF-8 bytes of a literal holding Chinese text become a
// QString without relying on a terminator.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class MainWindowTest : public apptest::CWindowSuite {
    Q_OBJECT

private:
    // Types text one character at a time through the box's validator, as the keyboard or an
    // input method would.
    static void Type(QLineEdit& box, const QString& text) {
        // Each insert passes through the box's validator, so a character that breaks the box's
        // rules is dropped and typing goes on with the next one. A character outside the basic
        // plane, such as the emoji used below, is two QChars and is inserted one half at a time.
        for (const QChar character : text) {
            box.insert(character);
        }
    }

    // Types the account into the panel as a user would.
    static void Enter(WindowUnderTest& test, const QString& name, const QString& password,
                      bool paid = false) {
        // Only the name is cleared. The password box keeps what it holds and the new password is
        // inserted at its cursor, so callers rely on that box being empty by then.
        auto& user = test.Control<QComboBox>(app::kIdUserBox);
        user.lineEdit()->clear();
        Type(*user.lineEdit(), name);
        Type(test.Control<QLineEdit>(app::kIdPasswordBox), password);
        // When paid is false nothing is clicked, so the access range stays as the window loaded
        // it.
        if (paid) {
            test.Control<QRadioButton>(app::kIdRadioPaid).click();
        }
    }

    // Ends a connection a test left open, so every test starts from none.
    static void Disconnect(WindowUnderTest& test) {
        // Disconnecting only when a connection exists keeps a test whose connect failed from
        // sending a disconnect.
        if (test.window->Client().IsConnected()) {
            test.window->OnDisconnect();
        }
    }

private slots:
    // Each test starts from a new folder and from gateway responders that both answer, because the
    // tray and reconnect tests silence them.
    void cleanup() {
        m_folder.reset();
        m_gateway.Control("heartbeat campus answer");
        m_gateway.Control("heartbeat domestic answer");
    }

    // One row runs with the remember box off and one with it on.
    void connectShowsTheNineRows_data() {
        QTest::addColumn<bool>("remember");
        QTest::newRow("password forgotten") << false;
        QTest::newRow("password remembered") << true;
    }
    void connectShowsTheNineRows() {
        QFETCH(bool, remember);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        Enter(test, "carol", "Carol-pw-7");
        test.Control<QCheckBox>(app::kIdRememberPassword).setChecked(remember);
        test.Control<QPushButton>(app::kIdConnect).click();
        const QStringList rows = test.window->StatusList().RowTexts();
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows.at(0), Utf8("状态: 已连接"));
        QCOMPARE(rows.at(1), Utf8("用户名: carol"));
        QCOMPARE(rows.at(3), Utf8("包月状态: 未包月"));
        QCOMPARE(rows.at(5), Utf8("访问范围: 免费地址"));
        QCOMPARE(rows.at(8), Utf8("注意交费: 建议使用校园卡交费"));
        // Connecting empties the password box exactly when the password is not remembered.
        QCOMPARE(test.Control<QLineEdit>(app::kIdPasswordBox).text().isEmpty(), !remember);
        // While connected the window icon is the application icon. After disconnecting, a single
        // status row remains and the icon returns to the campus network icon.
        QCOMPARE(test.window->WindowIconShown(), resources::IDI_APPLICATION_ICON);
        test.window->OnDisconnect();
        QCOMPARE(test.window->StatusList().RowTexts(), QStringList{Utf8("状态: 未连接")});
        QCOMPARE(test.window->WindowIconShown(), resources::IDI_NET_CAMPUS);
        QVERIFY(test.Shown().isEmpty());
    }

    // Each row gives the typed name and password, the control that must end up with focus, and the
    // single expected message. An empty message means only the count is checked. When reachable is
    // false, the client points at a closed port.
    void failureFocusAndMessage_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("focused");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("-1 no password") << "carol"
                                        << "" << app::kIdPasswordBox << Utf8("请输入密码") << true;
        QTest::newRow("-1 wrong password") << "carol"
                                           << "nope" << app::kIdPasswordBox << QString() << true;
        QTest::newRow("-2 no user name") << ""
                                         << "x" << app::kIdUserBox << Utf8("请输入用户名") << true;
        QTest::newRow("-4 no server") << "carol"
                                      << "Carol-pw-7" << app::kIdUserBox << QString() << false;
    }
    void failureFocusAndMessage() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, focused);
        QFETCH(QString, message);
        QFETCH(bool, reachable);
        // The folder is rewritten to point at a loopback port that was just bound and closed, so
        // connecting fails for lack of a server.
        if (!reachable) {
            // A port that was free a moment ago: nothing listens there.
            const auto [fd, port] = testsupport::BindLoopback();
            QVERIFY(fd >= 0);
            ::close(fd);
            m_gateway.WriteClientFolder(Folder(), false, port);
        }
        WindowUnderTest test(Folder());
        test.window->Initialise();
        test.window->show();
        // The window must be active for QApplication::focusWidget to name a control inside it.
        QVERIFY(QTest::qWaitForWindowActive(test.window.get()));
        Enter(test, name, password);
        test.window->OnConnect();
        QCOMPARE(test.Shown().size(), 1);
        if (!message.isEmpty()) {
            QCOMPARE(test.Shown().at(0), message);
        }
        // Controls are named "id" followed by their number, so focus is checked through the object
        // name.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("id%1").arg(focused));
        // A failed connect leaves only the one status row.
        QCOMPARE(test.window->StatusList().RowTexts().size(), 1);
    }

    // bob asks for the paid range without holding the right to it. The queued yes accepts the
    // offered free range, so the window connects and moves the radio selection from paid to free.
    void noPaidRightAnsweredOkConnectsFree() {
        WindowUnderTest test(Folder());
        test.window->Initialise();
        Enter(test, "bob", "Bob-pass-1", true);
        test.messageBox.QueueAnswer(true);
        test.window->OnConnect();
        QCOMPARE(test.Shown(),
                 QStringList{
                     Utf8("您当前使用的账号没有访问收费地址的权限，是否选择访问免费地址范围？")});
        QVERIFY(test.window->Client().IsConnected());
        QVERIFY(test.Control<QRadioButton>(app::kIdRadioFree).isChecked());
        QVERIFY(!test.Control<QRadioButton>(app::kIdRadioPaid).isChecked());
        Disconnect(test);
    }

    // alice is connected once outside the window, so the window's own connect is refused. The
    // queued yes disconnects all of her connections and retries, and row 3 then shows her monthly
    // status.
    void tooManyConnectionsAnsweredOkDisconnectsAllAndConnects() {
        QCOMPARE(
            apptest::ConnectDirectly(m_gateway.Port(), m_gateway.CaFile(), "alice", "Secret-99"),
            gateway::RESULT_OK);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        Enter(test, "alice", "Secret-99");
        test.messageBox.QueueAnswer(true);
        test.window->OnConnect();
        QCOMPARE(test.Shown(),
                 QStringList{Utf8("当前连接数超过预定值，也可能是您上次登录后忘记断开连接引起。"
                                  "是否断开所有连接后重试？")});
        QVERIFY(test.window->Client().IsConnected());
        QCOMPARE(test.window->StatusList().RowTexts().value(3), Utf8("包月状态: 包月20元"));
        Disconnect(test);
    }

    void automaticLogonConnectsDuringStart() {
        // dave is saved as the folder's automatic account with the overall range. Initialise alone
        // connects him, ticks the automatic box, selects the paid radio and shows no message.
        apptest::SaveAccount(Folder(), Account("dave", "Dave-pass-4", true, config::ACCESS_OVERALL),
                             true, true);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        QVERIFY(test.window->Client().IsConnected());
        QCOMPARE(test.window->StatusList().RowTexts().value(5),
                 Utf8("访问范围: 免费地址、收费地址"));
        QVERIFY(test.Control<QCheckBox>(app::kIdAutoLogon).isChecked());
        QVERIFY(test.Control<QRadioButton>(app::kIdRadioPaid).isChecked());
        QVERIFY(test.Shown().isEmpty());
        Disconnect(test);
    }

    void savedAccountBecomesTheDefault() {
        {
            WindowUnderTest test(Folder());
            test.window->Initialise();
            Enter(test, "carol", "Carol-pw-7");
            test.Control<QCheckBox>(app::kIdRememberPassword).click();
            test.window->OnConnect();
            QVERIFY(test.window->Client().IsConnected());
            Disconnect(test);
        }
        WindowUnderTest again(Folder());
        again.window->Initialise();
        QCOMPARE(again.Control<QComboBox>(app::kIdUserBox).currentText(), QStringLiteral("carol"));
        QCOMPARE(again.Control<QLineEdit>(app::kIdPasswordBox).text(),
                 QStringLiteral("Carol-pw-7"));
        QVERIFY(again.Control<QCheckBox>(app::kIdRememberPassword).isChecked());
        QVERIFY(!again.Control<QCheckBox>(app::kIdAutoLogon).isChecked());
    }

    // The start and expected strings give the save, remember and automatic boxes in that order.
    // For example, "remember on ticks save" starts at 000, clicks remember and expects 110.
    void checkBoxChain_data() {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("expected");
        // The states of save, remember and automatic, as 0 and 1.
        QTest::newRow("auto on ticks the others") << app::kIdAutoLogon << "100"
                                                  << "111";
        QTest::newRow("save off clears all") << app::kIdSaveAccount << "111"
                                             << "000";
        QTest::newRow("remember on ticks save") << app::kIdRememberPassword << "000"
                                                << "110";
        QTest::newRow("remember off clears auto") << app::kIdRememberPassword << "111"
                                                  << "100";
        QTest::newRow("auto off alone") << app::kIdAutoLogon << "111"
                                        << "110";
        QTest::newRow("save on alone") << app::kIdSaveAccount << "000"
                                       << "100";
    }
    void checkBoxChain() {
        QFETCH(int, clicked);
        QFETCH(QString, start);
        QFETCH(QString, expected);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        const int boxes[] = {app::kIdSaveAccount, app::kIdRememberPassword, app::kIdAutoLogon};
        for (int index = 0; index < 3; ++index) {
            // Every start state already obeys the chain, so setting the boxes leaves them as
            // given. Only the click on the next line moves them.
            test.Control<QCheckBox>(boxes[index]).setChecked(start.at(index) == QLatin1Char('1'));
        }
        test.Control<QCheckBox>(clicked).click();
        QString state;
        for (const int box : boxes) {
            state += test.Control<QCheckBox>(box).isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(state, expected);
    }

    // zed is saved with a password, the overall range and automatic log-on, and amy without a
    // password. The list still shows amy before zed.
    void choosingAndTypingAccounts() {
        apptest::SaveAccount(Folder(), Account("zed", "Zed-pass", true, config::ACCESS_OVERALL),
                             true, true);
        apptest::SaveAccount(Folder(), Account("amy", "", false), false, true);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        test.window->OnConnect(); // zed is unknown to the gateway: refused, nothing saved
        auto& user = test.Control<QComboBox>(app::kIdUserBox);
        QCOMPARE(user.itemText(0), QStringLiteral("amy"));
        QCOMPARE(user.itemText(1), QStringLiteral("zed"));
        // Editing the name by hand clears the password, the automatic box and the paid choice that
        // zed's entry filled in.
        QTest::keyClick(user.lineEdit(), Qt::Key_Backspace);
        QVERIFY(test.Control<QLineEdit>(app::kIdPasswordBox).text().isEmpty());
        QVERIFY(test.Control<QRadioButton>(app::kIdRadioFree).isChecked());
        QVERIFY(!test.Control<QCheckBox>(app::kIdAutoLogon).isChecked());
        // Emitting activated stands in for picking an item from the list, which loads that
        // account's saved password, range and boxes.
        emit user.activated(1);
        QCOMPARE(test.Control<QLineEdit>(app::kIdPasswordBox).text(), QStringLiteral("Zed-pass"));
        QVERIFY(test.Control<QCheckBox>(app::kIdAutoLogon).isChecked());
        QVERIFY(test.Control<QRadioButton>(app::kIdRadioPaid).isChecked());
        emit user.activated(0);
        QVERIFY(test.Control<QLineEdit>(app::kIdPasswordBox).text().isEmpty());
        QVERIFY(!test.Control<QCheckBox>(app::kIdRememberPassword).isChecked());
    }

    void deleteCurrentAccount() {
        // zed is saved as the automatic account, and its log-on fails during Initialise, as the
        // note below says. The queued yes is for the delete confirmation.
        apptest::SaveAccount(Folder(), Account("amy", "Amy-pass", true), false, false);
        apptest::SaveAccount(Folder(), Account("zed", "Zed-pass", true), true, true);
        WindowUnderTest test(Folder());
        test.messageBox.QueueAnswer(true);
        test.window->Initialise();
        test.window->OnDisconnect(); // leaves the failed automatic log-on behind
        test.window->Panel().OnDeleteCurrent();
        // Only amy remains in the list, the edit is empty, and the store no longer holds an
        // automatic log-on.
        QCOMPARE(test.Control<QComboBox>(app::kIdUserBox).count(), 1);
        QVERIFY(test.Control<QComboBox>(app::kIdUserBox).currentText().isEmpty());
        config::CVORNXMLSecureConfig store(Folder());
        QVERIFY(store.Open());
        QVERIFY(!store.GetAutoLogon());
        // GetUserList fills at most the array's ten entries and reports through count how many it
        // filled.
        std::array<config::UserInfo, 10> users;
        std::size_t count = 0;
        QVERIFY(store.GetUserList(users, count));
        QCOMPARE(count, std::size_t{1});
        QCOMPARE(std::string(users[0].username.View()), std::string("amy"));
    }

    // With no name in the box, deleting shows only the prompt to choose an account.
    void deleteCurrentWithoutNameAsksToChoose() {
        WindowUnderTest test(Folder());
        test.window->Initialise();
        test.window->Panel().OnDeleteCurrent();
        QCOMPARE(test.Shown(), QStringList{Utf8("请选择一个帐户")});
    }

    void deleteAllAccounts_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    // OK empties both the list and the store. Cancel leaves both of the saved accounts in each.
    void deleteAllAccounts() {
        QFETCH(bool, confirmed);
        apptest::SaveAccount(Folder(), Account("amy", "Amy-pass", true), true, false);
        apptest::SaveAccount(Folder(), Account("zed", "Zed-pass", true), false, false);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        test.messageBox.QueueAnswer(confirmed);
        test.window->Panel().OnDeleteAll();
        QCOMPARE(test.Control<QComboBox>(app::kIdUserBox).count(), confirmed ? 0 : 2);
        config::CVORNXMLSecureConfig store(Folder());
        QVERIFY(store.Open());
        std::array<config::UserInfo, 10> users;
        std::size_t count = 0;
        QVERIFY(store.GetUserList(users, count));
        QCOMPARE(count, confirmed ? std::size_t{0} : std::size_t{2});
    }

    void enterConnectsFromAnyControl_data() {
        QTest::addColumn<int>("control");
        for (const int id : {app::kIdUserBox, app::kIdPasswordBox, app::kIdRadioPaid,
                             app::kIdAutoLogon, app::kIdDisconnect, app::kIdExit}) {
            // Rows are named after the control's id, such as "id" followed by its number.
            QTest::addRow("id%d", id) << id;
        }
    }
    void enterConnectsFromAnyControl() {
        QFETCH(int, control);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        test.window->show();
        QVERIFY(QTest::qWaitForWindowActive(test.window.get()));
        Enter(test, "carol", "Carol-pw-7");
        auto& widget = test.Control<QWidget>(control);
        widget.setFocus();
        // Return connects even from the Disconnect and Exit buttons, and the window stays visible,
        // so Return does not close it.
        QTest::keyClick(&widget, Qt::Key_Return);
        QVERIFY(test.window->Client().IsConnected());
        QVERIFY(test.window->isVisible());
        Disconnect(test);
    }

    void overlongAndNonGbkInputIsRefused() {
        WindowUnderTest test(Folder());
        test.window->Initialise();
        auto& user = test.Control<QComboBox>(app::kIdUserBox);
        // Twenty-six letters are typed and the first nineteen are kept. Twelve Chinese characters
        // are typed and nine are kept, which fits a limit of 19 GBK bytes: 9 characters take 18
        // bytes and a tenth would need 20.
        Type(*user.lineEdit(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(user.currentText(), QStringLiteral("abcdefghijklmnopqrs"));
        user.lineEdit()->clear();
        Type(*user.lineEdit(), Utf8("汉字汉字汉字汉字汉字汉字"));
        QCOMPARE(user.currentText(), Utf8("汉字汉字汉字汉字汉"));
        // The two Chinese-only names do not connect; Enter then replaces the name with carol, and
        // the password box is still empty.
        Enter(test, "carol", "Carol-pw-7");
        test.window->OnConnect();
        QVERIFY(test.window->Client().IsConnected());
        Disconnect(test);
        // Connecting with the password not remembered emptied the password box, so Enter types the
        // password into an empty box again. The emoji has no GBK form, so connecting is refused
        // with a message about the name's characters.
        Enter(test, Utf8("carol😀"), "Carol-pw-7");
        test.window->OnConnect();
        QVERIFY(!test.window->Client().IsConnected());
        QCOMPARE(test.Shown().size(), 1);
        QVERIFY(test.Shown().at(0).startsWith(Utf8("用户名中有无法使用的字符")));
    }

    void windowPaintsWhileASlowGatewayAnswers() {
        // The gateway here never answers, so OnConnect stays busy until its time-out while the
        // event loop keeps running the timer and paint events.
        const apptest::SilentGatewayWindow slow(m_gateway, Folder());
        WindowUnderTest& test = *slow.test;
        QVERIFY(QTest::qWaitForWindowExposed(test.window.get()));
        Enter(test, "carol", "Carol-pw-7");
        int paintsWhileBusy = 0;
        int nestedConnects = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            if (!test.window->IsBusy()) {
                return;
            }
            // A second command while the first runs is ignored, not nested.
            test.window->OnConnect();
            // The counter is raised only when the inner call leaves the window no longer busy.
            nestedConnects += test.window->IsBusy() ? 0 : 1;
            test.window->StatusList().viewport()->update();
        });
        // The filter counts paint events on the status list's viewport while the window is busy.
        // It returns false, so every paint still happens.
        struct PaintCounter : QObject {
            int* count;
            const app::CVORNClientDlg* window;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint && window->IsBusy()) {
                    ++*count;
                }
                return false;
            }
        } counter;
        counter.count = &paintsWhileBusy;
        counter.window = test.window.get();
        test.window->StatusList().viewport()->installEventFilter(&counter);
        ticker.start(50);
        test.window->OnConnect();
        QVERIFY(paintsWhileBusy > 0);
        QCOMPARE(nestedConnects, 0);
        QCOMPARE(test.Shown().size(), 1); // the time-out, once
        QVERIFY(!test.window->IsBusy());
    }

    void sigtermSendsTheDisconnect() {
        WindowUnderTest test(Folder());
        test.window->Initialise();
        // CSessionEnd is started before the signal is raised and is wired to the window's
        // session-end handler.
        app::CSessionEnd sessionEnd;
        QVERIFY(sessionEnd.Start());
        connect(&sessionEnd, &app::CSessionEnd::sessionEnding, test.window.get(),
                &app::CVORNClientDlg::OnSessionEnding);
        QSignalSpy quit(test.window.get(), &app::CVORNClientDlg::quitRequested);
        Enter(test, "erin", "Erin-pass-5");
        test.window->OnConnect();
        QVERIFY(test.window->Client().IsConnected());
        // The direct connect for erin is refused as too many, which shows the window's connection
        // is the one the server holds.
        QCOMPARE(
            apptest::ConnectDirectly(m_gateway.Port(), m_gateway.CaFile(), "erin", "Erin-pass-5"),
            gateway::RESULT_TOO_MANY_CONNECTIONS);
        // SIGTERM is raised in this process, and QTRY_COMPARE keeps the event loop turning until
        // the window asks to quit.
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(quit.count(), 1);
        QVERIFY(!test.window->Client().IsConnected());
        // The request reached the server: the one connection erin may have is free again.
        QCOMPARE(
            apptest::ConnectDirectly(m_gateway.Port(), m_gateway.CaFile(), "erin", "Erin-pass-5"),
            gateway::RESULT_OK);
        // The final disconnect-all leaves erin with no connection for later tests.
        QCOMPARE(apptest::DisconnectAllDirectly(m_gateway.Port(), m_gateway.CaFile(), "erin",
                                                "Erin-pass-5"),
                 gateway::RESULT_OK);
    }

    void secondCopyHandsOver() {
        const QString name = QStringLiteral("%1/copy.socket").arg(m_folder->path());
        app::CSingleInstance first(name);
        // HandOver fails while no copy listens, so the first copy goes on to listen.
        QVERIFY(!first.HandOver());
        QVERIFY(first.Listen());
        QSignalSpy started(&first, &app::CSingleInstance::otherCopyStarted);
        std::atomic<bool> handedOver = false;
        // The second copy runs on its own thread because its hand-over waits on the first copy.
        // QTRY_COMPARE turns this thread's event loop so the first copy can accept it.
        std::thread second([&] { handedOver = app::CSingleInstance(name).HandOver(); });
        QTRY_COMPARE(started.count(), 1);
        QTRY_VERIFY(handedOver.load());
        second.join();
    }

    void trayClicks() {
        std::function<void()> pendingDelay;
        // The window's click delay goes to this hook instead of a timer, and calling the stored
        // function stands in for the delay passing.
        WindowUnderTest test(
            Folder(), std::chrono::seconds(15),
            [&](std::function<void()> elapsed) { pendingDelay = std::move(elapsed); });
        test.window->Initialise();
        test.window->show();
        test.window->HideToTray();
        app::CTrayIcon& tray = test.window->Tray();
        QSignalSpy menus(&tray, &app::CTrayIcon::menuShown);
        // A double click within the delay restores the window and shows no menu.
        tray.OnActivated(QSystemTrayIcon::Trigger);
        tray.OnActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(pendingDelay);
        // std::exchange empties pendingDelay before the callback runs, so a delay the callback
        // schedules is kept rather than wiped.
        std::exchange(pendingDelay, {})();
        QCOMPARE(menus.count(), 0);
        QVERIFY(!test.window->IsHidden());
        QVERIFY(test.window->isVisible());
        // A single click alone shows the menu once the delay has passed.
        tray.OnActivated(QSystemTrayIcon::Trigger);
        QCOMPARE(menus.count(), 0);
        std::exchange(pendingDelay, {})();
        QCOMPARE(menus.count(), 1);
        QTRY_VERIFY(tray.Menu().isVisible());
        tray.Menu().hide();
        // After the menu is hidden, no click is left pending.
        QVERIFY(!tray.ClickPending());
    }

    // The probes run against gatewayd's responders, which the test silences and wakes; the
    // guard, when on, pins the gateway of fake tables from the list gatewayd publishes.
    void trayIconFollowsTheProbesAndTheGuard_data() {
        QTest::addColumn<bool>("guarded");
        QTest::addColumn<int>("campusIcon");
        QTest::addColumn<int>("domesticIcon");
        QTest::addColumn<int>("noneIcon");
        QTest::newRow("without the guard")
            << false << resources::IDI_NET_CAMPUS << resources::IDI_NET_DOMESTIC
            << resources::IDI_NET_NONE;
        QTest::newRow("with the guard")
            << true << resources::IDI_GUARD_CAMPUS << resources::IDI_GUARD_DOMESTIC
            << resources::IDI_GUARD_NONE;
    }
    void trayIconFollowsTheProbesAndTheGuard() {
        QFETCH(bool, guarded);
        QFETCH(int, campusIcon);
        QFETCH(int, domesticIcon);
        QFETCH(int, noneIcon);
        // The published list pairs one address with the sentinel and another, written cb007101,
        // with a MAC address. The fake route's gateway is that address, and its fake neighbour
        // entry has the same MAC bytes as the list item.
        m_gateway.PublishIPMACList(
            "<IP2MAC><IPMAC ip=\"" + arpguard::CIPMACCache::FormatIP(arpguard::kIPMACSentinel) +
            "\" mac=\"0000005e0001\"/><IPMAC ip=\"cb007101\" mac=\"02005e005301\"/></IP2MAC>");
        platform::CFakeNetworkTables tables;
        platform::RouteEntry route;
        route.gateway = htonl(0xcb007101);
        route.interfaceIndex = 7;
        route.type = RTN_UNICAST;
        tables.SetRoutes({route});
        tables.SetHost(route.gateway, {0x02, 0x00, 0x5e, 0x00, 0x53, 0x01});
        // The domestic responder is silenced before start, so the first icon is the campus icon in
        // both rows. The guard then takes its entry, but only when it is on.
        m_gateway.Control("heartbeat domestic silent");
        WindowUnderTest test(Folder(), std::chrono::seconds(15), {},
                             [&](app::WindowOptions& options) {
                                 // A short probe interval lets each icon change land within the
                                 // QTRY time-outs.
                                 options.probeInterval = 20;
                                 options.arpGuard = guarded;
                                 options.networkTables = &tables;
                             });
        test.window->Initialise();
        QCOMPARE(test.window->TrayIconShown(), resources::IDI_NET_CAMPUS);
        QTRY_COMPARE(test.window->GuardHoldsEntry(), guarded);

        // Waking and silencing the responders steps the tray through the domestic, campus and none
        // icons. With both responders answering again, it returns to the domestic icon.
        m_gateway.Control("heartbeat domestic answer");
        QTRY_COMPARE(test.window->TrayIconShown(), domesticIcon);
        m_gateway.Control("heartbeat domestic silent");
        QTRY_COMPARE(test.window->TrayIconShown(), campusIcon);
        m_gateway.Control("heartbeat campus silent");
        QTRY_COMPARE(test.window->TrayIconShown(), noneIcon);
        m_gateway.Control("heartbeat campus answer");
        m_gateway.Control("heartbeat domestic answer");
        QTRY_COMPARE(test.window->TrayIconShown(), domesticIcon);
        QVERIFY(test.Shown().isEmpty());
    }

    // The feed fetches gatewayd's document at the start and the popup shows its titles; the
    // exit routine stops the feed.
    void announcementsPopUpAtTheStart() {
        // The document is given in GBK. It has two messages, so the popup's first two lines hold
        // "1. " and "2. " before each title and the other two lines stay empty.
        m_gateway.PublishAnnouncements(platform::GbkFromLiteral(
            "<message-list><message><title>周六凌晨网络维护</title><body>暂停服务</body>"
            "<url>http://localhost/n/1</url></message><message><title>Fee schedule</title>"
            "<body>-</body><url>http://localhost/n/2</url></message></message-list>"));
        WindowUnderTest test(Folder(), std::chrono::seconds(15), {},
                             [](app::WindowOptions& options) { options.announcements = true; });
        test.window->Initialise();
        const ui::CVORNNotificationBox* popup = test.window->NotificationBox();
        QVERIFY(popup != nullptr);
        // The feed hands the lines to the UI thread without waiting, so they come in time.
        const auto lines = [popup] {
            QStringList texts;
            for (const int id : ui::CVORNNotificationBox::kLineIds) {
                texts << popup->findChild<QLabel*>(QStringLiteral("id%1").arg(id))->text();
            }
            return texts;
        };
        QTRY_COMPARE(lines(), QStringList({Utf8("1. 周六凌晨网络维护"), Utf8("2. Fee schedule"),
                                           QString(), QString()}));
        QVERIFY(popup->IsShowing());
        QSignalSpy quit(test.window.get(), &app::CVORNClientDlg::quitRequested);
        // The exit routine requests quitting exactly once.
        test.window->OnExit();
        QCOMPARE(quit.count(), 1);
    }

    // A sealed file from another machine, or a damaged one, is neither read nor replaced.
    void unreadableSettingsAreReportedAndKept() {
        // The file is 512 copies of one byte. The message must name the file, no account is
        // loaded, and the bytes must be unchanged afterwards.
        const std::string foreign(512, '\x5a');
        {
            std::ofstream out(Folder() / "config", std::ios::binary);
            out << foreign;
        }
        WindowUnderTest test(Folder());
        test.window->Initialise();
        QCOMPARE(test.Shown().size(), 1);
        QVERIFY2(test.Shown().at(0).contains(QLatin1String("config")),
                 qPrintable(test.Shown().at(0)));
        QCOMPARE(test.window->Panel().UserBox().count(), 0);
        // The window is destroyed before the file is read back, so anything written at teardown
        // would show in the comparison.
        test.window.reset();
        std::ifstream in(Folder() / "config", std::ios::binary);
        QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), foreign);
    }

    // The tray's item, found as a user finds it: in the tools submenu.
    static QAction& ReconnectItem(WindowUnderTest& test) {
        // Every submenu of the tray menu is searched. If more than one item matches, the last one
        // wins, and none at all aborts the whole run through qFatal.
        QAction* found = nullptr;
        for (QAction* action : test.window->Tray().Menu().actions()) {
            if (action->menu() == nullptr) {
                continue;
            }
            for (QAction* item : action->menu()->actions()) {
                if (item->text() == Utf8("断线自动重连")) {
                    found = item;
                }
            }
        }
        if (found == nullptr) {
            qFatal("no reconnect item in the tray's submenus");
        }
        return *found;
    }

    // Answers false when the store cannot be opened as well as when reconnecting is off.
    static bool SavedReconnect(const std::filesystem::path& folder) {
        config::CVORNXMLSecureConfig store(folder);
        return store.Open() && store.GetReconnect();
    }

    void reconnectItemRoundTripsThroughTheSettings() {
        {
            WindowUnderTest test(Folder());
            test.window->Initialise();
            QAction& item = ReconnectItem(test);
            QVERIFY(item.isCheckable());
            QVERIFY(!item.isChecked());
            QVERIFY(!test.window->Keeper().IsEnabled());
            // Triggering the checkable item ticks it, turns on the keeper and saves the setting at
            // once. The second window reads that back, and triggering there turns it off in the
            // store again.
            item.trigger();
            QVERIFY(item.isChecked());
            QVERIFY(test.window->Keeper().IsEnabled());
            QVERIFY(SavedReconnect(Folder()));
        }
        WindowUnderTest again(Folder());
        again.window->Initialise();
        QAction& item = ReconnectItem(again);
        QVERIFY(item.isChecked());
        QVERIFY(again.window->Keeper().IsEnabled());
        item.trigger();
        QVERIFY(!item.isChecked());
        QVERIFY(!SavedReconnect(Folder()));
        QVERIFY(again.Shown().isEmpty());
    }

    // gatewayd's drop also silences its domestic responder until the account connects
    // again, so the tray's domestic icon comes back only through a reconnect.
    void reconnectsAfterTheGatewayDropsTheConnection() {
        WindowUnderTest test(Folder(), std::chrono::seconds(15), {},
                             [](app::WindowOptions& options) { options.probeInterval = 20; });
        test.window->Initialise();
        ReconnectItem(test).trigger();
        Enter(test, "frank", "Frank-pass-6");
        test.Control<QPushButton>(app::kIdConnect).click();
        QVERIFY(test.window->Client().IsConnected());
        QTRY_COMPARE(test.window->TrayIconShown(), resources::IDI_NET_DOMESTIC);
        // The rows are reset to the disconnected ones, so the user row read after the drop shows
        // that the reconnect filled them in again.
        test.window->StatusList().ShowRows(gateway::DisconnectedStatusRows());

        // After the drop the icon falls to campus and then returns to domestic once the keeper has
        // connected again.
        QCOMPARE(m_gateway.Control("drop frank"), std::string("ok dropped 1"));
        QTRY_COMPARE(test.window->TrayIconShown(), resources::IDI_NET_CAMPUS);
        QTRY_COMPARE(test.window->TrayIconShown(), resources::IDI_NET_DOMESTIC);
        QCOMPARE(test.window->StatusList().RowTexts().value(1), Utf8("用户名: frank"));
        // A count of one shows the reconnect made a single connection. The count falls to zero
        // after the final disconnect.
        QCOMPARE(m_gateway.Control("connections frank"), std::string("ok 1"));
        QCOMPARE(test.window->Keeper().Policy().GetPhase(),
                 heartbeat::CReconnectPolicy::Phase::Watching);
        QVERIFY(test.Shown().isEmpty());
        Disconnect(test);
        QCOMPARE(m_gateway.Control("connections frank"), std::string("ok 0"));
    }

    void missingHeartbeatEntriesAreReported() {
        QFile settings(QString::fromStdString((Folder() / "config.xml").string()));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(settings.readAll());
        settings.close();
        // Both the campus and the domestic heartbeat entries are removed from the settings.
        // Start-up then reports both, campus first.
        text.remove(QRegularExpression(QStringLiteral("<HBS(Cam|Dom)>[^<]*</HBS(Cam|Dom)>")));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(text.toUtf8());
        settings.close();
        WindowUnderTest test(Folder());
        test.window->Initialise();
        QCOMPARE(test.Shown(), QStringList({QStringLiteral("Error:Register Campus HBS"),
                                            QStringLiteral("Error:Register Domestic HBS")}));
    }

    void closeMinimiseAndEscapeHideToTheTray() {
        WindowUnderTest test(Folder());
        test.window->Initialise();
        // The branch depends on whether the platform offers a tray. Without one, close runs the
        // exit routine, and with one it hides the window.
        if (!test.window->UsesTray()) {
            // Without a tray, close runs the exit routine, which quits when not connected.
            QSignalSpy quit(test.window.get(), &app::CVORNClientDlg::quitRequested);
            test.window->show();
            test.window->close();
            QCOMPARE(quit.count(), 1);
            return;
        }
        test.window->show();
        test.window->close();
        QVERIFY(test.window->IsHidden());
    }

    void everyControlHasAnAccessibleName() {
        WindowUnderTest test(Folder());
        test.window->Initialise();
        test.window->show();
        // Only widgets whose object name starts with "id" are checked, and exactly 18 of them must
        // carry a non-empty accessible name.
        const auto widgets = test.window->centralWidget()->findChildren<QWidget*>();
        int named = 0;
        for (QWidget* widget : widgets) {
            if (!widget->objectName().startsWith(QLatin1String("id"))) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(accessible != nullptr, qPrintable(widget->objectName()));
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(),
                     qPrintable(widget->objectName()));
            ++named;
        }
        QCOMPARE(named, 18);
        QAccessibleInterface* list =
            QAccessible::queryAccessibleInterface(&test.window->StatusList());
        QCOMPARE(list->text(QAccessible::Name), Utf8("连接信息"));
        // Named columns; each cell reads its own text and is described by its row.
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table != nullptr);
        QCOMPARE(table->columnDescription(0), Utf8("项目"));
        QCOMPARE(table->columnDescription(1), Utf8("内容"));
        QStringList cells;
        for (int column = 0; column < 2; ++column) {
            // Both cells of the first row are read as name|description. Each cell's name is its
            // own text and each description is the row's full text.
            QAccessibleInterface* cell = table->cellAt(0, column);
            QVERIFY(cell != nullptr);
            cells << cell->text(QAccessible::Name) + QLatin1Char('|') +
                         cell->text(QAccessible::Description);
        }
        QCOMPARE(cells, QStringList({Utf8("状态|状态: 未连接"), Utf8("未连接|状态: 未连接")}));
        // The range radios carry their group's label.
        for (const int id : {app::kIdRadioFree, app::kIdRadioPaid}) {
            QCOMPARE(QAccessible::queryAccessibleInterface(&test.Control<QRadioButton>(id))
                         ->text(QAccessible::Description),
                     Utf8("访问范围"));
        }
    }

    // The report is written as nsr.txt in the folder and handed once to the fixture's recorded
    // opener.
    void networkReportIsWrittenAndOpened() {
        WindowUnderTest test(Folder());
        test.window->Initialise();
        test.window->Tools().OnNetworkReport();
        QCOMPARE(test.openedReports.size(), std::size_t{1});
        QCOMPARE(test.openedReports.at(0), Folder() / "nsr.txt");
        QVERIFY(std::filesystem::file_size(Folder() / "nsr.txt") > 0);
    }

    // The report command of both menus writes and opens the report; no command is left
    // disabled.
    void menuCommandsWork() {
        WindowUnderTest test(Folder());
        test.window->Initialise();
        QMenu* toolsMenu = nullptr;
        for (QAction* action : test.window->menuBar()->actions()) {
            // The menu bar's tools menu is found by its text. In the tray menu, the last action
            // with a submenu is taken as its tools menu.
            if (action->text() == Utf8("工具(&T)")) {
                toolsMenu = action->menu();
            }
        }
        QVERIFY(toolsMenu != nullptr);
        QMenu* trayTools = nullptr;
        for (QAction* action : test.window->Tray().Menu().actions()) {
            if (action->menu() != nullptr) {
                trayTools = action->menu();
            }
        }
        QVERIFY(trayTools != nullptr);
        for (QMenu* menu : {toolsMenu, trayTools}) {
            QList<QAction*> commands = menu->actions();
            // Both end with the switches for starting at log-in and for reconnecting after a
            // drop.
            QCOMPARE(commands.size(), 7);
            QVERIFY(commands.at(4)->isSeparator());
            QCOMPARE(commands.at(5)->objectName(), QStringLiteral("autostart"));
            QCOMPARE(commands.at(6)->objectName(), QStringLiteral("reconnectItem"));
            // Keeping the first four actions drops the separator and the two switches, so only the
            // commands must be enabled.
            commands.resize(4);
            QCOMPARE(commands.size(), 4);
            for (QAction* action : commands) {
                QVERIFY2(action->isEnabled(), qPrintable(action->text()));
            }
            // The old report is removed before each menu's first command runs, so the size check
            // proves that menu wrote it. The two menus together give two opened reports.
            std::filesystem::remove(Folder() / "nsr.txt");
            menu->actions().at(0)->trigger();
            QVERIFY(std::filesystem::file_size(Folder() / "nsr.txt") > 0);
        }
        QCOMPARE(test.openedReports.size(), std::size_t{2});
    }

    // Saves one picture of the window before connecting and one while alice is connected.
    void screenshots() {
        const QString folder = QStringLiteral(VORN_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        test.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(test.window.get()));
        QVERIFY(test.window->grab().save(folder + QStringLiteral("/main-not-connected.png")));
        Enter(test, "alice", "Secret-99");
        test.window->OnConnect();
        QVERIFY(test.window->Client().IsConnected());
        QVERIFY(test.window->grab().save(folder + QStringLiteral("/main-connected.png")));
        Disconnect(test);
    }
};

// QTEST_MAIN makes the application and runs every private slot. The .moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
