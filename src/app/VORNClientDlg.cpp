/*
 * The main window wires the account panel, the connection flow, the tray icon, the heartbeat and
 * the ARP guard together. Start shows the window, and a paint event or a timer then calls
 * Initialise once. Initialise creates the gateway client and the flow and submits InitialiseNow to
 * m_gate. User commands go through RunCommand to m_gate, and RunCommand submits nothing until
 * m_flow exists. RunUnlessBusy drops a command while the gate is busy, and busyChanged enables or
 * disables the gated widgets and actions. Close, minimise and Escape hide the window to the tray
 * while UsesTray holds. ExitNow and EndSession finish through EndRun.
 */
#include "app/VORNClientDlg.h"

#include "app/Autostart.h"
#include "app/ControlIds.h"
#include "app/DesktopTrayPresence.h"
#include "app/OffUiThread.h"
#include "app/Updater.h"
#include "app/WindowTexts.h"
#include "gateway/Reconnect.h"
#include "gateway/StatusRows.h"
#include "heartbeat/ReachIcon.h"
#include "platform/nettables/NeighbourControl.h"
#include "resources/StringTable.h"
#include "ui/DialogUnits.h"
#include "ui/FontStatic.h"
#include "ui/Icons.h"
#include "ui/LinkColor.h"
#include "ui/UrlPolicy.h"
#include "ui/WindowPlatform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QTimer>

namespace app {
namespace {

// The layout's size in dialog units; m_units turns it and each Place call into pixels.
constexpr int kTemplateWidth = 175;
constexpr int kTemplateHeight = 331;

QString ResText(int id) {
    return FromGbk(resources::LoadResString(id));
}

// Without readable settings, the installation's plain document still says where the
// gateway is; it is only read.
config::ServerSettings ReadServerSettings(config::CVORNXMLSecureConfig& config, bool open,
                                          const std::filesystem::path& folder) {
    // Open settings give the secure values. Otherwise the plain document is read, and a failed
    // load gives default ServerSettings.
    if (open) {
        return config.GetServerSettings();
    }
    config::CVORNXMLConfig plain(folder);
    return plain.Load() ? plain.GetServerSettings() : config::ServerSettings{};
}

// The three link labels of the window: in the link colour and underlined.
void StyleAsLink(QLabel& label) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, ui::LinkColor(palette));
    label.setPalette(palette);
    QFont font = label.font();
    font.setUnderline(true);
    label.setFont(font);
    label.setCursor(Qt::PointingHandCursor);
}

} // namespace

// The keeper gets three callbacks: one submits a command through the gate, one reconnects, and one
// reads the client's last message, which needs m_client from Initialise. The reach callback only
// emits a signal, which is queued to ShowReachState.
CVORNClientDlg::CVORNClientDlg(WindowOptions options, platform::CMessageBox& messageBox,
                               CSecondaryDialogs& dialogs)
    : m_options(std::move(options)), m_messageBox(messageBox), m_dialogs(dialogs),
      m_units(ui::DialogFont({kTemplateWidth, kTemplateHeight}, 1)), m_config(m_options.folder),
      m_writer(m_config, messageBox), m_tray(m_options.trayClickDelay),
      m_tools(m_options.folder, messageBox, m_options.openReport),
      m_keeper(m_config, messageBox,
               {[this](std::function<void()> command) { RunCommand(std::move(command)); },
                [this](bool disconnectAll) { return Reconnect(disconnectAll); },
                [this] { return std::string(m_client->GetMessage()); }}),
      m_reach([this] { emit reachStateChanged(); }) {
    m_tools.SetParent(this);
    setWindowTitle(ResText(resources::IDS_MAIN_TITLE));
    setFont(m_units.Font());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    SetWindowIconId(resources::IDI_APPLICATION_ICON);
    auto* clientArea = new QWidget(this);
    // Together with SetFixedSize below, the window keeps exactly the layout's size.
    clientArea->setFixedSize(m_units.X(kTemplateWidth), m_units.Y(kTemplateHeight));
    setCentralWidget(clientArea);
    CreateControls(*clientArea);
    CreateMenus();
    CreateTrayMenu();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Every tray report brings a visible, not hidden window to the front.
    connect(&m_tray, &CTrayIcon::activated, this, [this] {
        if (!m_bHidden && isVisible()) {
            raise();
            activateWindow();
        }
    });
    connect(&m_tray, &CTrayIcon::restoreRequested, this, &CVORNClientDlg::OnOpenWindow);
    connect(&m_tray, &CTrayIcon::trayLost, this, &CVORNClientDlg::OnTrayLost);
    // Queued: the probes do not wait for the UI thread.
    connect(this, &CVORNClientDlg::reachStateChanged, this, &CVORNClientDlg::ShowReachState,
            Qt::QueuedConnection);
    connect(&m_gate, &CCommandGate::busyChanged, this, &CVORNClientDlg::OnBusyChanged);
    // This filter sees every key press of the application and this window's paint events; the
    // destructor removes it.
    qApp->installEventFilter(this);
}

CVORNClientDlg::~CVORNClientDlg() {
    // No probe may report to a window that is going.
    m_watchDog.Stop();
    qApp->removeEventFilter(this);
}

QPushButton* CVORNClientDlg::AddButton(QWidget& clientArea, std::string_view text, int id,
                                       QRect rect, void (CVORNClientDlg::*command)()) {
    // The text is also the accessible name. The button is not auto-default, so a focused button
    // does not take Return; eventFilter handles Return instead.
    auto* button = new QPushButton(Text(text), &clientArea);
    m_units.Place(*button, id, rect.x(), rect.y(), rect.width(), rect.height());
    button->setAccessibleName(Text(text));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, command);
    return button;
}

void CVORNClientDlg::CreateControls(QWidget& clientArea) {
    auto* banner = new QLabel(&clientArea);
    // Coordinates are in dialog units: x 7, y 7, 161 wide, 32 high.
    m_units.Place(*banner, kIdBanner, 7, 7, 161, 32);
    banner->setPixmap(ui::ResourcePixmap(resources::IDB_BANNER, banner->size()));
    banner->setAccessibleName(Text(texts::kBanner));

    m_panel = new CAccountPanel(clientArea, m_units, m_config, m_writer, m_messageBox, m_dialogs);

    auto* notice = new ui::CFontStatic(Text(texts::kNotice), &clientArea);
    m_units.Place(*notice, kIdNotice, 93, 144, 50, 9);
    notice->setAccessibleName(Text(texts::kNotice));
    connect(notice, &ui::CFontStatic::clicked, this, &CVORNClientDlg::OnNotice);
    for (QLabel* link : {&m_panel->DeleteCurrentLink(), &m_panel->DeleteAllLink(), notice}) {
        StyleAsLink(*link);
    }

    auto* group = new QGroupBox(Text(texts::kConnectionGroup), &clientArea);
    m_units.Place(*group, 0, 7, 162, 161, 119);
    // The group's frame (7,162, 161×119) contains the list (14,175, 146×101), which is created
    // after it; lowering the group keeps it behind the list.
    group->lower();
    m_listStatus = new CStatusList(&clientArea);
    m_units.Place(*m_listStatus, kIdStatusList, 14, 175, 146, 101);
    m_listStatus->setAccessibleName(Text(texts::kConnectionGroup));
    // Shows the disconnected rows until a connection succeeds.
    m_listStatus->ShowRows(gateway::DisconnectedStatusRows());

    // Only these five are disabled while busy. Help, updates and exit use RunCommand and stay
    // enabled.
    m_gatedWidgets << AddButton(clientArea, texts::kConnect, kIdConnect, {7, 284, 48, 14},
                                &CVORNClientDlg::OnConnect)
                   << AddButton(clientArea, texts::kDisconnectAll, kIdDisconnectAll,
                                {56, 284, 63, 14}, &CVORNClientDlg::OnDisconnectAll)
                   << AddButton(clientArea, texts::kDisconnect, kIdDisconnect, {120, 284, 48, 14},
                                &CVORNClientDlg::OnDisconnect)
                   << &m_panel->DeleteCurrentLink() << &m_panel->DeleteAllLink();
    // A click while busy is dropped, not queued.
    connect(&m_panel->DeleteCurrentLink(), &ui::CFontStatic::clicked, this,
            [this] { RunUnlessBusy([this] { m_panel->OnDeleteCurrent(); }); });
    connect(&m_panel->DeleteAllLink(), &ui::CFontStatic::clicked, this,
            [this] { RunUnlessBusy([this] { m_panel->OnDeleteAll(); }); });
    AddButton(clientArea, texts::kHelp, kIdHelp, {7, 300, 48, 14}, &CVORNClientDlg::OnAbout);
    AddButton(clientArea, texts::kCheckUpdates, kIdCheckUpdates, {56, 300, 63, 14},
              &CVORNClientDlg::OnCheckUpdates);
    AddButton(clientArea, texts::kExit, kIdExit, {120, 300, 48, 14}, &CVORNClientDlg::OnExit);
}

void CVORNClientDlg::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    // These actions are disabled while busy, like the buttons.
    m_gatedActions << file->addAction(QStringLiteral("连接(&C)"), this, &CVORNClientDlg::OnConnect)
                   << file->addAction(QStringLiteral("断开连接(&D)"), this,
                                      &CVORNClientDlg::OnDisconnect)
                   << file->addAction(QStringLiteral("断开所有连接(&A)"), this,
                                      &CVORNClientDlg::OnDisconnectAll);
    file->addAction(QStringLiteral("退出(&E)"), this, &CVORNClientDlg::OnExit);
    m_windowTools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    AddToolActions(*m_windowTools,
                   {"报告网络状态(&R)...", "Ping(&P)...", "Tracert(&T)...", "域名解析(&D)..."});
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(QStringLiteral("关于VORN客户端(&A)..."), this, &CVORNClientDlg::OnAbout);
}

// The report and the three tools, in this order, with the texts of the menu they are in.
void CVORNClientDlg::AddToolActions(QMenu& menu, const std::array<const char*, 4>& texts) {
    // commands[i] goes with texts[i]. Both arrays hold four entries, so the iterator advances once
    // per text and stays in range.
    const std::array<void (CToolCommands::*)(), 4> commands = {
        &CToolCommands::OnNetworkReport, &CToolCommands::OnPingTool, &CToolCommands::OnTracertTool,
        &CToolCommands::OnNslookupTool};
    auto command = commands.begin();
    for (const char* text : texts) {
        // The member pointer is copied into the lambda when the action is added, and the
        // post-increment moves on to the next command.
        menu.addAction(QString::fromUtf8(text), this, [this, action = *command++] {
            RunCommand([this, action] { (m_tools.*action)(); });
        });
    }
}

void CVORNClientDlg::CreateTrayMenu() {
    QMenu& menu = m_tray.Menu();
    // In the tray menu the connect item opens the window; it does not connect.
    menu.addAction(QStringLiteral("连接(&C)"), this, &CVORNClientDlg::OnOpenWindow);
    m_gatedActions << menu.addAction(QStringLiteral("断开连接(&D)"), this,
                                     &CVORNClientDlg::OnTrayDisconnect);
    menu.addSeparator();
    QAction* open = menu.addAction(QStringLiteral("打开IP网关认证窗口(&O)"), this,
                                   &CVORNClientDlg::OnOpenWindow);
    menu.setDefaultAction(open);
    menu.addAction(QStringLiteral("退出(&X)"), this, &CVORNClientDlg::OnExit);
    menu.addSeparator();
    QMenu* tools = menu.addMenu(QStringLiteral("工具(&T)"));
    // The same four commands as the window's Tools menu, with this menu's own texts.
    AddToolActions(*tools, {"网络状态报告(&R)...", "Ping(&P)...", "Tracert...", "域名解析(&N)..."});
    AddSwitches(*tools);
    menu.addSeparator();
    menu.addAction(QStringLiteral("帮助(&H)"), this, &CVORNClientDlg::OnAbout);
    m_tray.SetToolTip(ResText(resources::IDS_TRAY_TIP));
}

// Without a tray the switches would be out of reach; the same items serve both menus.
void CVORNClientDlg::AddSwitches(QMenu& trayTools) {
    trayTools.addSeparator();
    m_windowTools->addSeparator();
    // One autostart item is placed in both the tray's and the window's Tools menus.
    AddAutostartItem({&trayTools, m_windowTools}, CAutostart::ForUser(), m_messageBox);
    m_keeper.AddMenuItem(trayTools);
    // The keeper's action, added to the tray menu above, also appears in the window's menu.
    m_windowTools->addAction(m_keeper.MenuItem());
}

void CVORNClientDlg::Initialise() {
    // Whether the settings opened decides which settings are read and whether the writer stores
    // anything.
    const bool opened = m_config.Open();
    gateway::TransportOptions transport;
    // The certificates to trust are read from ca.cer in the working folder.
    transport.trustFile = m_options.folder / "ca.cer";
    transport.timeout = m_options.gatewayTimeout;
    const config::ServerSettings settings = ReadServerSettings(m_config, opened, m_options.folder);
    m_client = std::make_unique<gateway::CQELOpenSSLVORNClient>(config::ChooseServer(settings),
                                                                m_messageBox, transport);
    // A stop token through which a session end can cut short a running exchange.
    m_client->SetStop(m_exchangeStop.get_token());
    m_sites.gateway = m_client->GetServer();
    // A missing card host or support address becomes an empty string.
    m_sites.cardHost = settings.cardHost.value_or(std::string());
    m_sites.supportMail = settings.supportMail.value_or(std::string());
    m_writer.SetOpened(opened);
    m_flow = std::make_unique<CConnectFlow>(*this, *m_panel, *m_client, m_config, m_writer,
                                            m_messageBox, m_dialogs);
    // Submitted through the gate, so it runs as a gated command.
    m_gate.Submit([this] { InitialiseNow(); });
}

void CVORNClientDlg::InitialiseNow() {
    // With unopened settings there is no heartbeat, tray icon, account list or ARP guard. UsesTray
    // is then false, so closing the window exits.
    if (!m_writer.Opened()) {
        // Settings that exist but cannot be read are left as they are; the user is told why
        // nothing is remembered in this run.
        if (!m_config.FoundNoSettings()) {
            m_messageBox.Inform(m_config.Problem());
        }
        return;
    }
    // The assumed state until the first probe reports.
    m_nReachState = REACH_CAMPUS;
    StartHeartbeat();
    m_keeper.Load();
    // The image is set before the tray is watched and the icon wanted, so the first icon shown
    // already has it.
    UpdateTrayIcon();
    WatchTrays();
    m_tray.SetWanted(true);
    if (!m_panel->ReloadUserList()) {
        m_messageBox.Inform("Error:Load user information list");
    }
    m_panel->PreselectDefaultAccount();
    StartArpGuard();
    // Ordinary commands, after this one: the window stays responsive meanwhile.
    if (m_config.GetAutoLogon()) {
        m_panel->CheckAutoLogon();
        // Queued behind this command, so the window stays usable while it waits.
        RunCommand([this] { m_flow->DoConnect(true); });
    }
    if (m_options.announcements) {
        RunCommand([this] { StartAnnouncements(); });
    }
}

void CVORNClientDlg::Start() {
    m_bStartPending = true;
    // Initialise waits for the first paint (see eventFilter) or for the timer, whichever comes
    // first.
    show();
    // A window that is not painted (started minimised, on a desktop that shows nothing
    // yet) still starts.
    QTimer::singleShot(kStartPaintWaitMs, this, &CVORNClientDlg::StartPending);
}

void CVORNClientDlg::StartPending() {
    // The flag lets only the first of the two triggers run Initialise.
    if (m_bStartPending) {
        m_bStartPending = false;
        Initialise();
    }
}

// Where the popup cannot be placed, the announcements become a desktop notification; the
// popup stays for when no notification service answers.
void CVORNClientDlg::StartAnnouncements() {
    const std::string& host = m_client->GetServer().host;
    m_popup = std::make_unique<ui::CVORNNotificationBox>(host, m_messageBox);
    announce::CNotificationPopup* shown = m_popup.get();
    // There the desktop notice wraps the popup, and the notification shows through the notice.
    if (!ui::PlatformPlacesWindows()) {
        m_desktopNotice = std::make_unique<ui::CDesktopNotice>(host, m_messageBox, *m_popup);
        shown = m_desktopNotice.get();
    }
    m_notification = std::make_unique<announce::CVORNNotification>(m_client->GetServer(), *shown);
    m_notification->Start();
}

void CVORNClientDlg::WatchTrays() {
    CTrayPresence* presence = m_options.trayPresence;
    // A presence from the options comes first; otherwise the window creates and owns the
    // desktop's.
    if (presence == nullptr) {
        m_desktopTrays = std::make_unique<CDesktopTrayPresence>();
        presence = m_desktopTrays.get();
    }
    m_tray.Watch(*presence);
}

// A window hidden to a tray that has gone could not be brought back.
void CVORNClientDlg::OnTrayLost() {
    // Only a hidden window is restored; a visible one stays as it is.
    if (m_bHidden) {
        RestoreWindow();
    }
}

bool CVORNClientDlg::UsesTray() {
    // The tray is used only with opened settings and a host present now.
    return m_writer.Opened() && m_tray.TrayThere();
}

void CVORNClientDlg::StartHeartbeat() {
    const heartbeat::RegisteredServers registered =
        heartbeat::RegisterSettingsServers(m_config, m_watchDog, m_reach, m_options.probeInterval);
    // Each failed registration is reported separately, and the watchdog is started anyway.
    if (!registered.campus) {
        m_messageBox.Inform("Error:Register Campus HBS");
    }
    if (!registered.domestic) {
        m_messageBox.Inform("Error:Register Domestic HBS");
    }
    if (!m_watchDog.Start()) {
        m_messageBox.Inform("Error:Start watchdog");
    }
}

void CVORNClientDlg::ShowReachState() {
    // Runs on the UI thread through the queued connection, then updates the icon and the keeper.
    m_nReachState = m_reach.GetState();
    UpdateTrayIcon();
    m_keeper.ReachChanged(m_nReachState);
}

// Runs inside a command the keeper passed through the gate, for the connection the window
// knows of.
int CVORNClientDlg::Reconnect(bool disconnectAll) {
    // The account that was open is restored before the exchange.
    m_flow->RestoreOpenAccount();
    const int code = RunGatewayOperation(
        [this, disconnectAll] { return gateway::Reconnect(*m_client, disconnectAll); });
    // Only success updates the display; every code goes back to the keeper.
    if (code == gateway::RESULT_OK) {
        ShowConnected();
    }
    return code;
}

// Only a process that may change the neighbour table guards it; otherwise nothing is said,
// as where the platform has no guard.
void CVORNClientDlg::StartArpGuard() {
    platform::CNetworkTables* tables = m_options.networkTables;
    // Tables from the options take precedence. The system tables are used only where the process
    // may change them and the lock is taken, and the lock is tried only after that check.
    if (tables == nullptr && platform::MayChangeNeighbourTable() && TakeGuardLock()) {
        tables = &m_systemTables;
    }
    // With arpGuard off, or no tables, no guard starts.
    if (!m_options.arpGuard || tables == nullptr) {
        return;
    }
    const gateway::GatewayServer& server = m_client->GetServer();
    m_bindMAC = std::make_unique<arpguard::CBindMAC>(
        *tables, arpguard::CLocalIPMACCache(m_options.folder),
        arpguard::CRemoteIPMACCache(server.host, server.httpPort));
    // A nonzero start result drops the guard, so GuardHoldsEntry stays false.
    if (m_bindMAC->Start() != 0) {
        m_bindMAC.reset();
        m_messageBox.Inform("Cannot start arp protection");
    }
}

// Another guard (the system service, vornctl) already holds the entry: two would undo each other.
bool CVORNClientDlg::TakeGuardLock() {
    // Only the return value is used; held and error are not read here.
    bool held = false;
    std::string error;
    return m_guardLock.Acquire(arpguard::kGuardLockName, held, error);
}

void CVORNClientDlg::StopArpGuard() {
    if (m_bindMAC) {
        m_bindMAC->Stop();
    }
}

void CVORNClientDlg::RunCommand(std::function<void()> command) {
    if (m_flow) {
        m_gate.Submit(std::move(command));
    }
}

void CVORNClientDlg::RunUnlessBusy(std::function<void()> command) {
    // A busy gate drops the command.
    if (!m_gate.IsBusy()) {
        RunCommand(std::move(command));
    }
}

void CVORNClientDlg::OnBusyChanged(bool busy) {
    if (busy) {
        // Remembered so the focus can go back once the gate is no longer busy.
        m_focusBefore = QApplication::focusWidget();
        // A disabled control would hand the focus on to whatever comes next; the window
        // keeps it meanwhile.
        if (m_gatedWidgets.contains(m_focusBefore.data())) {
            centralWidget()->setFocus();
        }
    }
    for (QWidget* widget : m_gatedWidgets) {
        widget->setEnabled(!busy);
    }
    for (QAction* action : m_gatedActions) {
        action->setEnabled(!busy);
    }
    // The focus goes back only if it is still on the central widget, that is, if the user has not
    // moved it.
    if (!busy && m_focusBefore && QApplication::focusWidget() == centralWidget()) {
        m_focusBefore->setFocus();
    }
}

int CVORNClientDlg::RunGatewayOperation(const std::function<int()>& operation) {
    // RunOffUiThread returns only when the operation is done, so the busy cursor and the
    // description cover the whole exchange.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // A screen reader hears the change of the status list's description.
    m_listStatus->setAccessibleDescription(Text(texts::kBusy));
    // Returns the operation's gateway result code.
    const int result = RunOffUiThread(operation);
    m_listStatus->setAccessibleDescription(Text(texts::kIdle));
    QApplication::restoreOverrideCursor();
    return result;
}

void CVORNClientDlg::OnConnect() {
    RunUnlessBusy([this] { m_flow->DoConnect(false); });
}

void CVORNClientDlg::OnDisconnect() {
    RunUnlessBusy([this] { m_flow->OnDisconnect(); });
}

void CVORNClientDlg::OnTrayDisconnect() {
    RunUnlessBusy([this] { m_flow->OnTrayDisconnect(); });
}

void CVORNClientDlg::OnDisconnectAll() {
    RunUnlessBusy([this] { m_flow->OnDisconnectAll(); });
}

void CVORNClientDlg::OnAbout() {
    RunCommand([this] { m_dialogs.ShowAbout(m_sites, m_tools); });
}

void CVORNClientDlg::OnExit() {
    RunCommand([this] { ExitNow(); });
}

void CVORNClientDlg::ExitNow() {
    if (m_notification) {
        m_notification->Stop();
    }
    StopArpGuard();
    // Confirmation is asked only when the flow knows of a connection; declining keeps the program
    // running.
    if (m_flow->KnowsConnection()) {
        if (!m_dialogs.ConfirmExit()) {
            return;
        }
        // The gateway would go on counting a connection that failed to close: the user
        // decides, knowing why.
        if (!m_flow->Disconnect() && !m_messageBox.AskOkCancel(Gbk(texts::kExitDisconnectFailed) +
                                                               std::string(m_client->GetMessage()) +
                                                               Gbk(texts::kExitAnyway))) {
            return;
        }
    }
    EndRun();
}

// The run is over: nothing more is accepted and the program quits.
void CVORNClientDlg::EndRun() {
    // Removes the tray icon and closes the gate before quitRequested is emitted.
    m_tray.SetWanted(false);
    m_gate.Close();
    m_bEnded = true;
    emit quitRequested();
}

void CVORNClientDlg::OnCheckUpdates() {
    RunCommand([this] {
        // Without an updater, the gateway's client page is opened instead.
        if (!StartUpdater({})) {
            ui::OpenLink(QString::fromStdString(m_client->GetServer().ClientPage()), m_messageBox);
        }
    });
}

void CVORNClientDlg::OnNotice() {
    RunCommand([this] {
        ui::OpenLink(QString::fromStdString(m_client->GetServer().HomePage()), m_messageBox);
    });
}

// The window comes at once; its focus rule may choose an account, so it waits its turn.
void CVORNClientDlg::OnOpenWindow() {
    // The window is restored at once, while the focus rule runs as a gated command.
    RestoreWindow();
    RunCommand([this] { m_panel->ApplyFocusRule(); });
}

void CVORNClientDlg::OnOtherCopy() {
    RestoreWindow();
}

void CVORNClientDlg::AttachSessionEnd(CSessionEnd& sessionEnd) {
    connect(&sessionEnd, &CSessionEnd::sessionEnding, this, &CVORNClientDlg::OnSessionEnding);
    connect(this, &CVORNClientDlg::sessionEndDone, &sessionEnd,
            [&sessionEnd] { sessionEnd.ReleaseDelay(); });
}

void CVORNClientDlg::OnSessionEnding(CSessionEnd::Reason reason) {
    // The end waits for the running command; its exchange must not hold it up to the deadline.
    if (m_gate.IsBusy()) {
        // The stop is requested only while a command runs; the end's own exchange gets a fresh
        // token in EndSession.
        m_exchangeStop.request_stop();
    }
    m_gate.SubmitSessionEnd([this, reason] { EndSession(reason); });
}

void CVORNClientDlg::RenewExchangeStop() {
    // A new source is made only if the old one was stopped, so the final disconnect is not
    // cancelled by the earlier request.
    if (m_exchangeStop.stop_requested()) {
        m_exchangeStop = std::stop_source();
        m_client->SetStop(m_exchangeStop.get_token());
    }
}

// Whatever the window knows, the request goes out: the session ends either way.
void CVORNClientDlg::EndSession(CSessionEnd::Reason reason) {
    // With no flow, Initialise has not run and there is nothing to disconnect.
    if (m_flow) {
        RenewExchangeStop();
        if (m_flow->Disconnect()) {
            ShowDisconnected();
        } else {
            qWarning("vornclient: the disconnect at the end of the session failed: %s",
                     qPrintable(FromGbk(m_client->GetMessage())));
        }
    }
    // Only a terminated session ends the run; other reasons disconnect and keep the program
    // running.
    if (reason == CSessionEnd::Reason::Terminated) {
        if (m_notification) {
            m_notification->Stop();
        }
        StopArpGuard();
        EndRun();
    }
    // Emitted in every case; the connection set up in AttachSessionEnd releases the session end's
    // delay.
    emit sessionEndDone(reason);
}

void CVORNClientDlg::HideToTray() {
    hide();
    m_bHidden = true;
}

void CVORNClientDlg::RestoreWindow() {
    // The minimised bit is cleared first, so a window that was minimised is shown normally.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    m_bHidden = false;
    raise();
    activateWindow();
}

void CVORNClientDlg::ShowConnected() {
    // The window icon shows the connected state.
    SetWindowIconId(resources::IDI_APPLICATION_ICON);
    UpdateTrayIcon();
    m_listStatus->ShowRows(gateway::ConnectedStatusRows(m_client->GetResult()));
    // A password that is not to be remembered is cleared once the connection succeeds.
    if (!m_panel->RememberPasswordChecked()) {
        m_panel->ClearPassword();
    }
    m_keeper.Connected();
}

void CVORNClientDlg::ShowDisconnected() {
    // The disconnected state uses the campus icon.
    SetWindowIconId(resources::IDI_NET_CAMPUS);
    UpdateTrayIcon();
    m_listStatus->ShowRows(gateway::DisconnectedStatusRows());
    m_panel->FocusPassword();
    m_keeper.Disconnected();
}

void CVORNClientDlg::RedrawNow() {
    repaint();
}

bool CVORNClientDlg::GuardHoldsEntry() const {
    return m_bindMAC && m_bindMAC->IsBound();
}

void CVORNClientDlg::UpdateTrayIcon() {
    // The icon depends on the reach state and on whether the guard holds its entry.
    m_nTrayIcon = heartbeat::ChooseReachIcon(m_nReachState, GuardHoldsEntry());
    m_tray.SetIcon(ui::ResourceIcon(m_nTrayIcon));
}

void CVORNClientDlg::SetWindowIconId(int id) {
    m_nWindowIcon = id;
    setWindowIcon(ui::ResourceIcon(id));
}

bool CVORNClientDlg::eventFilter(QObject* watched, QEvent* event) {
    // Queued with a zero timer, so StartPending runs after this paint has been handled.
    if (event->type() == QEvent::Paint && watched == this && m_bStartPending) {
        // Once the paint has reached the screen.
        QTimer::singleShot(0, this, &CVORNClientDlg::StartPending);
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto* widget = qobject_cast<QWidget*>(watched);
        // Return or Enter in any widget of this window becomes Connect and is consumed; key
        // presses in other windows pass on.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && widget != nullptr &&
            widget->window() == this) {
            OnConnect();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CVORNClientDlg::closeEvent(QCloseEvent* event) {
    // A close is always ignored here; the queued command decides whether to hide or exit.
    event->ignore();
    RunCommand([this] {
        if (UsesTray()) {
            HideToTray();
        } else {
            ExitNow();
        }
    });
}

void CVORNClientDlg::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A minimise hides the window only while the tray is used.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) != 0 &&
        UsesTray()) {
        // Hidden once the minimise has finished, as the system menu's minimise did.
        QTimer::singleShot(0, this, &CVORNClientDlg::HideToTray);
    }
}

void CVORNClientDlg::keyPressEvent(QKeyEvent* event) {
    // Escape never closes the window: it hides it to the tray or minimises it.
    if (event->key() == Qt::Key_Escape) {
        if (UsesTray()) {
            HideToTray();
        } else {
            showMinimized();
        }
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace app
