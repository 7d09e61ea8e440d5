#pragma once

#include "announce/VORNNotification.h"
#include "app/AccountPanel.h"
#include "app/CommandGate.h"
#include "app/ConnectFlow.h"
#include "app/ReconnectKeeper.h"
#include "app/SecondaryDialogs.h"
#include "app/SessionEnd.h"
#include "app/SettingsWriter.h"
#include "app/StatusList.h"
#include "app/ToolCommands.h"
#include "app/TrayIcon.h"
#include "app/TrayPresence.h"
#include "arpguard/BindMAC.h"
#include "config/VORNXMLSecureConfig.h"
#include "gateway/QELOpenSSLVORNClient.h"
#include "heartbeat/ConWatchDog.h"
#include "heartbeat/HBSSetting.h"
#include "heartbeat/ReachState.h"
#include "platform/nettables/NetworkTables.h"
#include "platform/system/MessageBox.h"
#include "platform/system/NamespaceLock.h"
#include "ui/DesktopNotice.h"
#include "ui/DialogUnits.h"
#include "ui/VORNNotificationBox.h"

#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>

namespace app {

// The reachability states of the heartbeat's state machine, which the tray shows.
using heartbeat::REACH_CAMPUS;
using heartbeat::REACH_DOMESTIC;
using heartbeat::REACH_NONE;

// What the window is made with; the program takes the defaults, tests their own.
struct WindowOptions {
    std::filesystem::path folder; // holds "config", "config.xml" and "ca.cer"; empty: current
    std::chrono::milliseconds gatewayTimeout = std::chrono::seconds(15);
    CTrayIcon::DelayStarter trayClickDelay; // empty: 800 ms on a timer
    diag::CNSReport::OpenReport openReport; // empty: the desktop's text editor
    bool arpGuard = true; // start the ARP guard when the process may change the table
    // The tables the guard works on; null: the system's, guarded only when the process may
    // change them.
    platform::CNetworkTables* networkTables = nullptr;
    std::int32_t probeInterval = heartbeat::kHBSInterval; // ms, of both heartbeat probes
    bool announcements = true;                            // start the announcement feed
    // The tray hosts; null: the desktop's, watched from the initialisation on.
    CTrayPresence* trayPresence = nullptr;
};

// The main window and session controller: it owns the configuration store and the gateway
// client, lays out template 102, and runs the flows, the status list and the tray.
class CVORNClientDlg final : public QMainWindow, public CFlowHost {
    Q_OBJECT

public:
    // messageBox and dialogs answer the window's questions, messageBox also those of a
    // gateway operation's worker thread; both must outlive the window.
    CVORNClientDlg(WindowOptions options, platform::CMessageBox& messageBox,
                   CSecondaryDialogs& dialogs);
    ~CVORNClientDlg() override;

    // The initialisation: the store, the tray, the saved accounts with the default one, the
    // probes, the guard, then the automatic log-on and the announcements as commands of
    // their own. It runs as a command, so a session end that comes during its boxes waits
    // for it and then ends the run.
    void Initialise();
    // The program's start: the window shows, and is initialised once it has first painted,
    // so that it paints while the start-up's boxes and the automatic log-on run; without a
    // paint, after kStartPaintWaitMs.
    static constexpr int kStartPaintWaitMs = 1000;
    void Start();

    // Commands of the buttons, menus, links and tray. Each passes the command gate: it runs
    // now, or, while another command runs, right after it; the gateway commands are
    // unavailable (refused) meanwhile.
    void OnConnect();
    void OnDisconnect();
    void OnTrayDisconnect();
    void OnDisconnectAll();
    void OnExit();
    void OnOpenWindow();
    void OnCheckUpdates();
    void OnNotice();
    void OnAbout();
    CToolCommands& Tools() { return m_tools; }

    // Another copy was started: show the window in front.
    void OnOtherCopy();
    // The session or the machine is ending: open dialogs close as cancelled, and the open
    // connection is closed before anything else runs; sessionEndDone follows.
    void OnSessionEnding(CSessionEnd::Reason reason);
    // Takes the session ends that sessionEnd tells of, and lets logind go on only once the
    // disconnect has been answered. sessionEnd must outlive the window.
    void AttachSessionEnd(CSessionEnd& sessionEnd);
    // The run has ended (exit or SIGTERM): the program should end without running on.
    [[nodiscard]] bool HasEnded() const { return m_bEnded; }

    void HideToTray();
    void RestoreWindow();
    [[nodiscard]] bool IsHidden() const { return m_bHidden; }
    [[nodiscard]] bool IsBusy() const { return m_gate.IsBusy(); }
    CCommandGate& Gate() { return m_gate; }

    // Whether close, minimise and Escape go to the tray: only where the settings were read
    // (there is no tray icon otherwise) and the desktop has a tray now.
    bool UsesTray();

    CStatusList& StatusList() { return *m_listStatus; }
    CAccountPanel& Panel() { return *m_panel; }
    CTrayIcon& Tray() { return m_tray; }
    CReconnectKeeper& Keeper() { return m_keeper; }
    [[nodiscard]] const gateway::CQELVORNClient& Client() const { return *m_client; }
    // Whether the window knows of a connection it opened and has not closed.
    [[nodiscard]] bool KnowsConnection() const { return m_flow && m_flow->KnowsConnection(); }
    [[nodiscard]] int TrayIconShown() const { return m_nTrayIcon; }
    // The announcement popup while the feed runs; null otherwise.
    [[nodiscard]] const ui::CVORNNotificationBox* NotificationBox() const { return m_popup.get(); }
    // The ARP guard runs and holds its static entry.
    [[nodiscard]] bool GuardHoldsEntry() const;
    [[nodiscard]] int WindowIconShown() const { return m_nWindowIcon; }

    // CFlowHost
    void ShowConnected() override;
    void ShowDisconnected() override;
    void RedrawNow() override;
    int RunGatewayOperation(const std::function<int()>& operation) override;

signals:
    // The exit routine has ended the run: the program quits.
    void quitRequested();
    // A probe changed the reachability state; emitted on the probe's thread.
    void reachStateChanged();
    // A session end has run: its disconnect request has been answered or has failed.
    void sessionEndDone(app::CSessionEnd::Reason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls(QWidget& clientArea);
    void CreateMenus();
    void CreateTrayMenu();
    // The tray menu's two switches, in the window's tools menu as well.
    void AddSwitches(QMenu& trayTools);
    void AddToolActions(QMenu& menu, const std::array<const char*, 4>& texts);
    QPushButton* AddButton(QWidget& clientArea, std::string_view text, int id, QRect rect,
                           void (CVORNClientDlg::*command)());
    // Passes command through the gate; nothing before the initialisation.
    void RunCommand(std::function<void()> command);
    // The gateway commands and the delete links: visibly unavailable while a command runs,
    // so one that comes anyway (Enter stands for the disabled default button) is refused.
    void RunUnlessBusy(std::function<void()> command);
    void InitialiseNow();
    // The gateway commands are unavailable while a command runs; the focus stays where it
    // was, or goes where the command put it.
    void OnBusyChanged(bool busy);
    void ExitNow();
    void EndRun();
    void StartPending();
    void WatchTrays();
    void OnTrayLost();
    void StartAnnouncements();
    void StartHeartbeat();
    void ShowReachState();
    // One reconnect that the keeper asks for, run as a command.
    int Reconnect(bool disconnectAll);
    void UpdateTrayIcon();
    void SetWindowIconId(int id);
    void EndSession(CSessionEnd::Reason reason);
    // Lets the exchanges that follow run again after a stop of the running one.
    void RenewExchangeStop();
    void StartArpGuard();
    bool TakeGuardLock();
    void StopArpGuard();

    WindowOptions m_options;
    platform::CMessageBox& m_messageBox;
    CSecondaryDialogs& m_dialogs;
    ui::CDialogUnits m_units;
    config::CVORNXMLSecureConfig m_config;
    CSettingsWriter m_writer;
    std::unique_ptr<gateway::CQELOpenSSLVORNClient> m_client;
    std::stop_source m_exchangeStop; // ends the running exchange when the session ends
    std::unique_ptr<CTrayPresence> m_desktopTrays; // when the options name none
    CTrayIcon m_tray;
    QMenu* m_windowTools = nullptr;
    CStatusList* m_listStatus = nullptr;
    CAccountPanel* m_panel = nullptr;
    std::unique_ptr<CConnectFlow> m_flow;
    CToolCommands m_tools;
    CReconnectKeeper m_keeper;
    ui::AboutSites m_sites;
    CCommandGate m_gate;
    QList<QWidget*> m_gatedWidgets;  // unavailable while a command runs
    QList<QAction*> m_gatedActions;  // likewise
    QPointer<QWidget> m_focusBefore; // where the focus was when the command started
    platform::CSystemNetworkTables m_systemTables;
    platform::CNamespaceLock m_guardLock; // held while the window guards the system's table
    std::unique_ptr<arpguard::CBindMAC> m_bindMAC;
    std::unique_ptr<ui::CVORNNotificationBox> m_popup;
    std::unique_ptr<ui::CDesktopNotice> m_desktopNotice;         // in place of the popup on Wayland
    std::unique_ptr<announce::CVORNNotification> m_notification; // ends before the popup
    heartbeat::CReachState m_reach;
    heartbeat::CConWatchDog m_watchDog; // stopped before the reachability state ends
    int m_nReachState = REACH_CAMPUS;   // the UI thread's copy, which the tray shows
    int m_nTrayIcon = 0;
    int m_nWindowIcon = 0;
    bool m_bStartPending = false; // Start waits for the first paint
    bool m_bHidden = false;
    bool m_bEnded = false;
};

} // namespace app
