#include "app/ControlIds.h"
#include "app/QtDialogs.h"
#include "app/QtTranslations.h"
#include "app/SessionEnd.h"
#include "app/SingleInstance.h"
#include "app/VORNClientDlg.h"
#include "config/VORNXMLSecureConfig.h"
#include "gateway/QELVORNClient.h"
#include "platform/system/FileLock.h"
#include "tests/app/AppFixture.h"
#include "tests/app/WhenDialogOpens.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"
#include "ui/ExitDlg.h"
#include "ui/FontStatic.h"
#include "ui/QtMessageBox.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <array>
#include <atomic>
#include <csignal>
#include <fstream>
#include <span>

using apptest::WhenDialogOpens;
using apptest::WindowUnderTest;

namespace {

// The controls that are unavailable while a command runs.
constexpr std::array kGated{app::kIdConnect, app::kIdDisconnectAll, app::kIdDisconnect,
                            app::kIdDeleteCurrent, app::kIdDeleteAll};

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A window whose boxes and dialogs are the program's own: real, modal, offscreen.
struct RealDialogsWindow {
    explicit RealDialogsWindow(const std::filesystem::path& folder) {
        app::WindowOptions options;
        options.folder = folder;
        options.arpGuard = false;
        options.announcements = false;
        window = std::make_unique<app::CVORNClientDlg>(options, messageBox, dialogs);
        dialogs.SetParent(window.get());
    }

    ui::CQtMessageBox messageBox;
    app::CQtDialogs dialogs{nullptr, messageBox};
    std::unique_ptr<app::CVORNClientDlg> window;
};

// A socket file as a copy that died leaves it: bound, then closed without a word.
void LeaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    QVERIFY(static_cast<std::size_t>(bytes.size()) < sizeof address.sun_path);
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    ::close(fd);
}

template <typename Widget>
Widget& Control(const app::CVORNClientDlg& window, int id) {
    return *window.findChild<Widget*>(QStringLiteral("id%1").arg(id));
}

void Enter(const app::CVORNClientDlg& window, const QString& name, const QString& password) {
    auto& user = Control<QComboBox>(window, app::kIdUserBox);
    user.lineEdit()->clear();
    user.lineEdit()->insert(name);
    auto& box = Control<QLineEdit>(window, app::kIdPasswordBox);
    box.clear();
    box.insert(password);
}

} // namespace

// The window's one gate for its commands, and the session end that goes before all of them
// and closes the connection the window opened.
class WindowGateTest : public QObject {
    Q_OBJECT

private:
    apptest::CGatewayFixture m_gateway;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The whole program's system bus is a private one, on which a test may be logind.
    std::unique_ptr<testsupport::CTempFolder> m_busFolder;
    std::unique_ptr<testsupport::CPrivateBus> m_bus;
    std::unique_ptr<testsupport::CSystemBusAddress> m_busAddress;

    std::filesystem::path Folder() const { return m_folder->path().toStdString(); }

    std::string Connections(const std::string& account) const {
        return m_gateway.Control("connections " + account);
    }

private slots:
    void initTestCase() {
        m_busFolder = std::make_unique<testsupport::CTempFolder>();
        m_bus = std::make_unique<testsupport::CPrivateBus>(*m_busFolder);
        QVERIFY(m_bus->IsUp());
        m_busAddress = std::make_unique<testsupport::CSystemBusAddress>(m_bus->Address());
        QVERIFY(m_gateway.Start());
    }
    void cleanupTestCase() { m_gateway.Stop(); }
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        m_gateway.WriteClientFolder(Folder());
    }
    void cleanup() {
        m_folder.reset();
        // Not "drop", which would silence gatewayd's domestic responder.
        QCOMPARE(apptest::DisconnectAllDirectly(m_gateway.Port(), m_gateway.CaFile(), "erin",
                                                "Erin-pass-5"),
                 gateway::RESULT_OK);
        QCOMPARE(apptest::DisconnectAllDirectly(m_gateway.Port(), m_gateway.CaFile(), "frank",
                                                "Frank-pass-6"),
                 gateway::RESULT_OK);
    }

    // SIGTERM while any of the window's dialogs waits for a user who has gone: the dialog
    // closes as cancelled, erin's connection is closed at the gateway, and the run ends.
    void sigtermClosesAnyDialogAndDisconnects_data() {
        QTest::addColumn<QString>("dialog");
        for (const char* dialog : {"about box", "arrears prompt", "exit confirmation",
                                   "failure message", "too many connections", "delete"}) {
            QTest::newRow(dialog) << QString::fromLatin1(dialog);
        }
    }
    void sigtermClosesAnyDialogAndDisconnects() {
        QFETCH(QString, dialog);
        m_gateway.WriteClientFolder(Folder(), dialog == QLatin1String("arrears prompt"));
        RealDialogsWindow test(Folder());
        app::CVORNClientDlg& window = *test.window;
        window.Initialise();
        window.show();
        app::CSessionEnd sessionEnd;
        QVERIFY(sessionEnd.Start());
        connect(&sessionEnd, &app::CSessionEnd::sessionEnding, &window,
                &app::CVORNClientDlg::OnSessionEnding);
        QSignalSpy quit(&window, &app::CVORNClientDlg::quitRequested);
        Enter(window, QStringLiteral("erin"), QStringLiteral("Erin-pass-5"));
        if (dialog != QLatin1String("arrears prompt")) {
            window.OnConnect();
            QCOMPARE(Connections("erin"), std::string("ok 1"));
        }
        bool signalled = false;
        WhenDialogOpens(window, [&] { signalled = ::raise(SIGTERM) == 0; });
        if (dialog == QLatin1String("about box")) {
            window.OnAbout();
        } else if (dialog == QLatin1String("exit confirmation")) {
            window.OnExit();
        } else if (dialog == QLatin1String("delete")) {
            Control<ui::CFontStatic>(window, app::kIdDeleteCurrent).Activate();
        } else if (dialog == QLatin1String("failure message")) {
            Enter(window, QStringLiteral("erin"), QStringLiteral("wrong"));
            window.OnConnect();
        } else if (dialog == QLatin1String("too many connections")) {
            QCOMPARE(apptest::ConnectDirectly(m_gateway.Port(), m_gateway.CaFile(), "frank",
                                              "Frank-pass-6"),
                     gateway::RESULT_OK);
            Enter(window, QStringLiteral("frank"), QStringLiteral("Frank-pass-6"));
            window.OnConnect();
        } else {
            window.OnConnect();
        }
        QVERIFY(signalled);
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 20000);
        QVERIFY(window.HasEnded());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(Connections("erin"), std::string("ok 0"));
        QVERIFY(!window.KnowsConnection());
        // Nothing runs after the end.
        window.OnAbout();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // logind's shutdown while the about box waits: the delay lock is let go only once the
    // open connection has been closed at the gateway, and the program goes on.
    void shutdownIsDelayedUntilTheDisconnect() {
        std::atomic<bool> released = false;
        std::string atRelease;
        testsupport::CFakeLogindShutdown logind([&] {
            atRelease = Connections("erin");
            released = true;
        });
        QVERIFY(logind.IsReady());
        RealDialogsWindow test(Folder());
        app::CVORNClientDlg& window = *test.window;
        window.Initialise();
        window.show();
        app::CSessionEnd sessionEnd;
        QVERIFY(sessionEnd.Start());
        QVERIFY(sessionEnd.HoldsDelayLock());
        window.AttachSessionEnd(sessionEnd);
        Enter(window, QStringLiteral("erin"), QStringLiteral("Erin-pass-5"));
        window.OnConnect();
        QCOMPARE(Connections("erin"), std::string("ok 1"));
        WhenDialogOpens(window, [&] { logind.PrepareForShutdown(); });
        window.OnAbout();
        QTRY_VERIFY_WITH_TIMEOUT(released.load(), 20000);
        QCOMPARE(atRelease, std::string("ok 0"));
        QCOMPARE(logind.Inhibits(), 1);
        QVERIFY(!window.HasEnded());
    }

    // The end of a session is done before logind is let go.
    void sessionEndIsDoneAfterTheDisconnect() {
        WindowUnderTest test(Folder());
        test.window->Initialise();
        Enter(*test.window, QStringLiteral("erin"), QStringLiteral("Erin-pass-5"));
        test.window->OnConnect();
        std::vector<std::string> atDone;
        connect(test.window.get(), &app::CVORNClientDlg::sessionEndDone, this,
                [&] { atDone.push_back(Connections("erin")); });
        test.window->OnSessionEnding(app::CSessionEnd::Reason::Shutdown);
        QCOMPARE(atDone, std::vector<std::string>{"ok 0"});
        // A shutdown leaves the program to logind's SIGTERM.
        QVERIFY(!test.window->HasEnded());
    }

    // Whatever was typed after the connect, disconnect, exit and session end close the
    // connection that is open, with the account it was opened with.
    void theOpenConnectionIsClosedWithItsOwnAccount_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("disconnect") << "disconnect";
        QTest::newRow("exit") << "exit";
        QTest::newRow("sigterm") << "sigterm";
    }
    void theOpenConnectionIsClosedWithItsOwnAccount() {
        QFETCH(QString, command);
        WindowUnderTest test(Folder());
        app::CVORNClientDlg& window = *test.window;
        window.Initialise();
        QSignalSpy quit(&window, &app::CVORNClientDlg::quitRequested);
        Enter(window, QStringLiteral("erin"), QStringLiteral("Erin-pass-5"));
        QVERIFY(!Control<QCheckBox>(window, app::kIdRememberPassword).isChecked());
        window.OnConnect();
        QCOMPARE(Connections("erin"), std::string("ok 1"));
        QVERIFY(Control<QLineEdit>(window, app::kIdPasswordBox).text().isEmpty());
        // Enter again with the emptied password: refused before anything is sent.
        window.OnConnect();
        // Another account, refused by the gateway.
        Enter(window, QStringLiteral("bob"), QStringLiteral("not-bobs"));
        window.OnConnect();
        QCOMPARE(test.Shown().size(), 2);
        QCOMPARE(test.Shown().at(0), Utf8("请输入密码"));
        if (command == QLatin1String("disconnect")) {
            window.OnDisconnect();
            QCOMPARE(window.StatusList().RowTexts(), QStringList{Utf8("状态: 未连接")});
        } else if (command == QLatin1String("exit")) {
            test.messageBox.QueueAnswer(true);
            window.OnExit();
            QCOMPARE(quit.count(), 1);
        } else {
            window.OnSessionEnding(app::CSessionEnd::Reason::Terminated);
            QCOMPARE(quit.count(), 1);
        }
        QCOMPARE(Connections("erin"), std::string("ok 0"));
        QCOMPARE(test.Shown().size(), command == QLatin1String("exit") ? 3 : 2);
        QCOMPARE(test.messageBox.UnscriptedQuestions(), 0);
    }

    // A disconnect that fails at exit is told, and the user chooses whether to exit anyway.
    void failedDisconnectAtExitIsReported() {
        WindowUnderTest test(Folder());
        app::CVORNClientDlg& window = *test.window;
        window.Initialise();
        QSignalSpy quit(&window, &app::CVORNClientDlg::quitRequested);
        Enter(window, QStringLiteral("erin"), QStringLiteral("Erin-pass-5"));
        window.OnConnect();
        QCOMPARE(m_gateway.Control("drop erin"), std::string("ok dropped 1"));
        test.messageBox.QueueAnswer(true);  // exit, disconnecting
        test.messageBox.QueueAnswer(false); // the disconnect failed: stay
        window.OnExit();
        QCOMPARE(quit.count(), 0);
        QCOMPARE(test.Shown().size(), 2);
        QVERIFY2(test.Shown().at(1).startsWith(Utf8("断开连接失败：")),
                 qPrintable(test.Shown().at(1)));
        test.messageBox.QueueAnswer(true);
        test.messageBox.QueueAnswer(true); // exit anyway
        window.OnExit();
        QCOMPARE(quit.count(), 1);
    }

    // While a connect waits for a slow server, the gateway commands and the delete links
    // are unavailable; exit, help and close wait and run right after it, in order.
    void commandsDuringAnOperationWaitOrAreUnavailable() {
        apptest::SilentGatewayWindow slow(m_gateway, Folder());
        WindowUnderTest& test = *slow.test;
        app::CVORNClientDlg& window = *test.window;
        const QSignalSpy& quit = slow.quit;
        Enter(window, QStringLiteral("carol"), QStringLiteral("Carol-pw-7"));
        QList<int> unavailable;
        bool asked = false;
        // The first turn of the connect's own loop: the exchange runs.
        QTimer::singleShot(0, &window, [&] {
            for (const int id : kGated) {
                if (!Control<QWidget>(window, id).isEnabled()) {
                    unavailable << id;
                }
            }
            Control<QPushButton>(window, app::kIdHelp).click();
            Control<QPushButton>(window, app::kIdExit).click();
            window.OnConnect();
            asked = window.IsBusy() && window.Gate().QueuedCount() == 2;
        });
        window.OnConnect();
        QVERIFY(asked);
        QCOMPARE(unavailable, QList<int>(kGated.begin(), kGated.end()));
        // The time-out, then the about box, then the exit, which quits.
        QCOMPARE(test.Shown().size(), 2);
        QCOMPARE(test.Shown().at(1), Utf8("Qel校园网IP网关认证 v1.1"));
        QCOMPARE(quit.count(), 1);
        QVERIFY(Control<QPushButton>(window, app::kIdConnect).isEnabled());
    }

    // A session end while the gateway holds its answer stops that exchange at once: it does
    // not wait for its deadline before the end's own disconnect goes out.
    void sessionEndStopsTheRunningExchange() {
        apptest::SilentGatewayWindow slow(m_gateway, Folder());
        WindowUnderTest& test = *slow.test;
        app::CVORNClientDlg& window = *test.window;
        const QSignalSpy& quit = slow.quit;
        Enter(window, QStringLiteral("carol"), QStringLiteral("Carol-pw-7"));
        // The first turn of the connect's own loop: the exchange runs.
        QTimer::singleShot(0, &window,
                           [&] { window.OnSessionEnding(app::CSessionEnd::Reason::Terminated); });
        window.OnConnect();
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 20000);
        QVERIFY(window.HasEnded());
        for (const QString& shown : test.Shown()) {
            QVERIFY2(!shown.contains(QLatin1String("timed out")), qPrintable(shown));
        }
    }

    // A typed name stays as typed: it is never completed to a longer saved one.
    void typedNameIsNotCompleted() {
        apptest::SaveAccount(Folder(), apptest::Account("student", "Student-1", true), true, false);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        auto& user = Control<QComboBox>(*test.window, app::kIdUserBox);
        QCOMPARE(user.currentText(), QStringLiteral("student"));
        user.lineEdit()->clear();
        QTest::keyClicks(user.lineEdit(), QStringLiteral("stu"));
        QCOMPARE(user.currentText(), QStringLiteral("stu"));
        QCOMPARE(user.count(), 1);
    }

    // After a command started from the keyboard, the focus is back on its button or where
    // the flow puts it; never handed on to the next button.
    void focusStaysAfterKeyboardCommands() {
        WindowUnderTest test(Folder());
        app::CVORNClientDlg& window = *test.window;
        window.Initialise();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Enter(window, QStringLiteral("carol"), QStringLiteral("Carol-pw-7"));
        auto& connectButton = Control<QPushButton>(window, app::kIdConnect);
        connectButton.setFocus();
        QTest::keyClick(&connectButton, Qt::Key_Space);
        QVERIFY(window.KnowsConnection());
        QCOMPARE(QApplication::focusWidget(), &connectButton);
        auto& disconnectButton = Control<QPushButton>(window, app::kIdDisconnect);
        disconnectButton.setFocus();
        QTest::keyClick(&disconnectButton, Qt::Key_Space);
        QVERIFY(!window.KnowsConnection());
        QCOMPARE(QApplication::focusWidget()->objectName(),
                 QStringLiteral("id%1").arg(app::kIdPasswordBox));
    }

    // Of copies started together exactly one takes the name; one that does not answer keeps
    // its socket; a socket left by a copy that died is replaced.
    void oneCopyHoldsTheName() {
        const QString name = m_folder->path() + QStringLiteral("/copy.socket");
        LeaveStaleSocket(name);
        std::vector<std::unique_ptr<app::CSingleInstance>> copies;
        int listening = 0;
        for (int index = 0; index < 9; ++index) {
            copies.push_back(std::make_unique<app::CSingleInstance>(name));
            listening += copies.back()->Listen() ? 1 : 0;
        }
        QCOMPARE(listening, 1);
        QVERIFY(copies.front()->HoldsName());
        // The holder is silent (no loop runs here), yet its socket stays and takes calls.
        QLocalSocket call;
        call.connectToServer(name);
        QVERIFY(call.waitForConnected(5000));
        copies.clear();
        app::CSingleInstance next(name);
        QVERIFY(next.Listen());
    }

    static config::UserText DefaultOf(const std::filesystem::path& folder, bool& autoLogon) {
        config::CVORNXMLSecureConfig store(folder);
        config::UserText name;
        autoLogon = store.Open() && store.GetDefaultUser(name) && store.GetAutoLogon();
        return name;
    }

    static QStringList SavedNames(const std::filesystem::path& folder) {
        config::CVORNXMLSecureConfig store(folder);
        std::array<config::UserInfo, 10> users{};
        std::size_t count = 0;
        QStringList names;
        if (store.Open() && store.GetUserList(std::span(users), count)) {
            for (std::size_t index = 0; index < count; ++index) {
                names << QString::fromStdString(std::string(users[index].username.View()));
            }
        }
        return names;
    }

    // A delete decides "was this the default" on the file as another program left it.
    void deleteDecidesOnTheFileAsItIs() {
        apptest::SaveAccount(Folder(), apptest::Account("win01", "Win-pass-1", true), true, false);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        QCOMPARE(Control<QComboBox>(*test.window, app::kIdUserBox).currentText(),
                 QStringLiteral("win01"));
        apptest::SaveAccount(Folder(), apptest::Account("cli01", "Cli-pass-1", true), true, true);
        test.messageBox.QueueAnswer(true);
        Control<ui::CFontStatic>(*test.window, app::kIdDeleteCurrent).Activate();
        bool autoLogon = false;
        QCOMPARE(DefaultOf(Folder(), autoLogon).View(), std::string_view("cli01"));
        QVERIFY(autoLogon);
        QCOMPARE(SavedNames(Folder()), QStringList{QStringLiteral("cli01")});
        QCOMPARE(test.Shown().size(), 1);
    }

    // "config" moved away while the window runs stays away: the next save starts from what
    // the folder holds now, here the installation's "config.xml".
    void movedSettingsDoNotComeBack() {
        apptest::SaveAccount(Folder(), apptest::Account("amy", "Amy-pass-1", true), true, false);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        std::filesystem::rename(Folder() / "config", Folder() / "config.old");
        Enter(*test.window, QStringLiteral("carol"), QStringLiteral("Carol-pw-7"));
        test.window->OnConnect();
        QVERIFY(test.window->KnowsConnection());
        QCOMPARE(SavedNames(Folder()), QStringList{QStringLiteral("carol")});
        QCOMPARE(Control<QComboBox>(*test.window, app::kIdUserBox).count(), 1);
        test.window->OnDisconnect();
        QVERIFY(test.Shown().isEmpty());
    }

    // A save that cannot be made is told, and the panel shows what the file holds.
    void failedSaveIsToldAndNothingSeemsDeleted() {
        apptest::SaveAccount(Folder(), apptest::Account("amy", "Amy-pass-1", true), true, false);
        WindowUnderTest test(Folder());
        test.window->Initialise();
        platform::CFileLock held;
        QVERIFY(held.Acquire(Folder() / "config.lock", std::chrono::milliseconds(0)));
        test.messageBox.QueueAnswer(true);
        Control<ui::CFontStatic>(*test.window, app::kIdDeleteCurrent).Activate();
        QCOMPARE(test.Shown().size(), 2);
        QVERIFY2(test.Shown().at(1).startsWith(QStringLiteral("Error:Save settings\n")),
                 qPrintable(test.Shown().at(1)));
        QCOMPARE(Control<QComboBox>(*test.window, app::kIdUserBox).count(), 1);
        QCOMPARE(SavedNames(Folder()), QStringList{QStringLiteral("amy")});
    }

    // The labels that act as commands show the keyboard focus.
    void linkLabelsShowTheFocus() {
        WindowUnderTest test(Folder());
        app::CVORNClientDlg& window = *test.window;
        window.Initialise();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (const int id : {app::kIdDeleteCurrent, app::kIdDeleteAll, app::kIdNotice}) {
            auto& link = Control<ui::CFontStatic>(window, id);
            // Reached with Tab from the control before it, as a keyboard user does.
            QWidget* before = link.previousInFocusChain();
            before->setFocus();
            const QImage unfocused = link.grab().toImage();
            QTest::keyClick(before, Qt::Key_Tab);
            QTRY_VERIFY(link.hasFocus());
            QVERIFY2(link.grab().toImage() != unfocused, qPrintable(link.objectName()));
        }
    }

    // A user name that GBK cannot hold is refused, and the focus is on the box to correct.
    void refusedNameTakesTheFocus() {
        WindowUnderTest test(Folder());
        app::CVORNClientDlg& window = *test.window;
        window.Initialise();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Enter(window, Utf8("carol😀"), QStringLiteral("Carol-pw-7"));
        Control<QPushButton>(window, app::kIdConnect).setFocus();
        window.OnConnect();
        QCOMPARE(test.Shown().size(), 1);
        QCOMPARE(QApplication::focusWidget()->objectName(),
                 QStringLiteral("id%1").arg(app::kIdUserBox));
    }

    // The small dialogs say what they ask, and the standard buttons speak Chinese.
    void dialogsAreDescribedAndButtonsTranslated() {
        ui::CExitDlg exitDialog(nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&exitDialog);
        QCOMPARE(accessible->text(QAccessible::Description),
                 Utf8("退出将自动断开连接，确认退出？"));
        QVERIFY(!accessible->text(QAccessible::Name).isEmpty());
        QVERIFY(app::InstallQtTranslations());
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), Utf8("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), Utf8("取消"));
    }

    // Unreadable "config": the gateway named in "config.xml" is used, read only.
    void unreadableSettingsStillNameTheGateway() {
        {
            std::ofstream out(Folder() / "config", std::ios::binary);
            out << std::string(512, '\x5a');
        }
        WindowUnderTest test(Folder());
        test.window->Initialise();
        QCOMPARE(test.window->Client().GetServer().host, std::string("localhost"));
        QCOMPARE(test.window->Client().GetServer().tlsPort, m_gateway.Port());
        Enter(*test.window, QStringLiteral("carol"), QStringLiteral("Carol-pw-7"));
        test.window->OnConnect();
        QVERIFY(test.window->KnowsConnection());
        test.window->OnDisconnect();
        QVERIFY(!test.window->KnowsConnection());
    }
};

QTEST_MAIN(WindowGateTest)
#include "WindowGateTest.moc"
