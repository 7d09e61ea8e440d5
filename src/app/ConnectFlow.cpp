/*
 * Runs the connect and disconnect commands against the gateway client. The account is read from
 * the panel, handed to the client, and each operation runs through the host, whose integer result
 * selects a message, a retry or a focus move. m_handed holds the account last handed to the
 * client, and m_open holds the account whose connection is known to be open. Disconnect first puts
 * m_open back into the client, so it ends that connection even after the boxes were edited. After
 * a successful connect, the account is saved through the settings writer when "save my account" is
 * ticked.
 */
#include "app/ConnectFlow.h"

#include "app/WindowTexts.h"
#include "resources/StringTable.h"

namespace app {

CConnectFlow::CConnectFlow(CFlowHost& host, CAccountPanel& panel, gateway::CQELVORNClient& client,
                           config::CVORNConfig& config, CSettingsWriter& writer,
                           platform::CMessageBox& messageBox, CSecondaryDialogs& dialogs)
    : m_host(host), m_panel(panel), m_client(client), m_config(config), m_writer(writer),
      m_messageBox(messageBox), m_dialogs(dialogs) {}

// The panel has refused what GBK or the client cannot take, so the setters cannot keep an
// earlier account.
bool CConnectFlow::HandAccountToClient() {
    if (!m_panel.ReadControls()) {
        return false;
    }
    m_handed.userName = m_panel.UserName();
    m_handed.password = m_panel.Password();
    // The password is set before the user name, and && skips the user name when the password is
    // refused.
    return m_client.SetPassword(m_handed.password.c_str()) &&
           m_client.SetUserName(m_handed.userName.c_str());
}

void CConnectFlow::RestoreOpenAccount() {
    if (m_open) {
        m_client.SetPassword(m_open->password.c_str());
        m_client.SetUserName(m_open->userName.c_str());
        m_client.SetRange(m_open->rangeKind);
    }
}

bool CConnectFlow::Disconnect() {
    RestoreOpenAccount();
    // Disconnect's bool is mapped to 1 or 0 because RunGatewayOperation returns an int; nonzero
    // means done.
    const bool done =
        m_host.RunGatewayOperation([this] { return m_client.Disconnect() ? 1 : 0; }) != 0;
    if (done) {
        m_open.reset();
    }
    return done;
}

bool CConnectFlow::AllDisconnected() {
    // The open connection counts as ended only when it belongs to the handed account. For example,
    // with "a" open, disconnecting all of "b"'s connections leaves "a" open.
    if (m_open && m_open->userName == m_handed.userName) {
        m_open.reset();
        return true;
    }
    return false;
}

void CConnectFlow::DoConnect(bool automatic) {
    if (!HandAccountToClient()) {
        return;
    }
    const int range = m_panel.Range();
    // A range other than the two panel values is handed on as 0.
    m_handed.rangeKind = range == CAccountPanel::kRangeFree   ? gateway::RANGE_FREE
                         : range == CAccountPanel::kRangePaid ? gateway::RANGE_PAID
                                                              : 0;
    m_client.SetRange(m_handed.rangeKind);
    const int code = m_host.RunGatewayOperation([this] { return m_client.Connect(); });
    switch (code) {
    case gateway::RESULT_OK:
        // m_open is replaced only when a connect succeeds.
        m_open = m_handed;
        OnConnected(automatic);
        break;
    case gateway::RESULT_NO_PAID_RIGHT:
        if (m_messageBox.AskOkCancel(Gbk(texts::kNoPaidRight))) {
            m_panel.SelectFreeRange();
            // Retries with the free range; the retry reads the boxes again, and Cancel ends the
            // command.
            DoConnect(automatic);
        }
        break;
    case gateway::RESULT_TOO_MANY_CONNECTIONS:
        if (m_messageBox.AskOkCancel(Gbk(texts::kTooManyConnections))) {
            RetryAfterDisconnectAll(automatic);
        }
        break;
    case gateway::RESULT_FAILED:
    case gateway::RESULT_NO_USER_NAME:
        m_panel.FocusUserName();
        m_messageBox.Inform(m_client.GetMessage());
        break;
    case gateway::RESULT_BAD_PASSWORD:
        m_panel.FocusPassword();
        m_messageBox.Inform(m_client.GetMessage());
        break;
    // Other result codes show nothing.
    default:
        break;
    }
}

void CConnectFlow::RetryAfterDisconnectAll(bool automatic) {
    if (m_host.RunGatewayOperation([this] { return m_client.DisconnectAll(); }) ==
        gateway::RESULT_OK) {
        // The connect is retried whether or not the open connection was among those ended.
        [[maybe_unused]] const bool endedOpen = AllDisconnected();
        DoConnect(automatic);
        return;
    }
    m_messageBox.Inform(m_client.GetMessage());
}

void CConnectFlow::OnConnected(bool automatic) {
    // When the prompt is on and the dialog returns true, the prompt setting is turned off.
    const bool noPrompt = m_config.GetConPrompt() && m_dialogs.ShowConPrompt();
    if (noPrompt) {
        m_config.SetConPrompt(false);
    }
    m_host.RedrawNow();
    if (m_panel.SaveAccountChecked()) {
        SaveAccount(automatic, noPrompt);
    }
    m_host.ShowConnected();
}

void CConnectFlow::SaveAccount(bool automatic, bool noPrompt) {
    config::UserInfo record;
    record.username.Assign(m_panel.UserName());
    record.savePassword = m_panel.RememberPasswordChecked();
    if (record.savePassword) {
        record.password.Assign(m_panel.Password());
    }
    const bool paid = m_panel.Range() == CAccountPanel::kRangePaid;
    bool savePaid = false;
    if (automatic) {
        savePaid = paid;
    } else if (m_panel.AutoLogonChecked() && paid) {
        // A manual log-on with auto-logon ticked and the paid range asks before saving paid
        // access, while an automatic log-on keeps the paid range without asking.
        savePaid = m_messageBox.AskYesNo(Gbk(texts::kAutoPaidRange));
    }
    record.access = savePaid ? config::ACCESS_OVERALL : config::ACCESS_DOMESTIC;
    m_writer.Begin();
    if (noPrompt) {
        // This is set again after Begin, so the change falls inside the writer's Begin and Commit.
        m_config.SetConPrompt(false);
    }
    // Commit runs only when both steps succeed. The list is reloaded either way.
    if (m_writer.Step(m_config.AddUser(record)) &&
        m_writer.Step(m_config.SetDefaultUser(record.username.View()))) {
        m_config.SetAutoLogon(m_panel.AutoLogonChecked());
        [[maybe_unused]] const bool saved = m_writer.Commit();
    }
    m_panel.ReloadUserList();
}

void CConnectFlow::OnDisconnect() {
    if (Disconnect()) {
        m_host.ShowDisconnected();
        return;
    }
    m_messageBox.Inform(m_client.GetMessage());
}

void CConnectFlow::OnTrayDisconnect() {
    // The tray disconnects only when a connection is known.
    if (KnowsConnection()) {
        OnDisconnect();
    }
}

void CConnectFlow::OnDisconnectAll() {
    if (!HandAccountToClient()) {
        return;
    }
    const int code = m_host.RunGatewayOperation([this] { return m_client.DisconnectAll(); });
    switch (code) {
    case gateway::RESULT_OK:
        m_messageBox.Inform(resources::LoadResString(resources::IDS_ALL_DISCONNECTED));
        // The password box is emptied unless the password is remembered.
        if (!m_panel.RememberPasswordChecked()) {
            m_panel.ClearPassword();
        }
        // A connection of another account stays open, and shown.
        if (AllDisconnected() || !m_open) {
            // Shows the disconnected state when this account's connection ended or when no
            // connection was open.
            m_host.ShowDisconnected();
        }
        break;
    case gateway::RESULT_FAILED:
    case gateway::RESULT_NO_USER_NAME:
        m_messageBox.Inform(m_client.GetMessage());
        m_panel.FocusUserName();
        break;
    case gateway::RESULT_BAD_PASSWORD:
        m_messageBox.Inform(m_client.GetMessage());
        m_panel.FocusPassword();
        break;
    default:
        break;
    }
    // Redraws after every outcome, including failures.
    m_host.RedrawNow();
}

} // namespace app
