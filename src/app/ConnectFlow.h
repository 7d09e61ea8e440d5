#pragma once

#include "app/AccountPanel.h"
#include "app/SecondaryDialogs.h"
#include "app/SettingsWriter.h"
#include "config/VORNConfig.h"
#include "gateway/QELVORNClient.h"
#include "platform/system/MessageBox.h"

#include <functional>
#include <optional>
#include <string>

namespace app {

// What the flows need of the window they run in.
class CFlowHost {
public:
    virtual ~CFlowHost() = default;
    virtual void ShowConnected() = 0;
    virtual void ShowDisconnected() = 0;
    // Repaints the window at once, after a box that covered it.
    virtual void RedrawNow() = 0;
    // Runs a gateway operation off the UI thread, the window painting and showing that it
    // is busy meanwhile; answers the operation's result.
    virtual int RunGatewayOperation(const std::function<int()>& operation) = 0;
};

// The connect, disconnect and disconnect-all flows: they read the account panel, hand the
// account to the gateway client, run the operation and act on its result. They run on the
// UI thread; the gateway exchange itself runs through the host.
class CConnectFlow {
public:
    // Everything given must outlive the flow; writer changes config.
    CConnectFlow(CFlowHost& host, CAccountPanel& panel, gateway::CQELVORNClient& client,
                 config::CVORNConfig& config, CSettingsWriter& writer,
                 platform::CMessageBox& messageBox, CSecondaryDialogs& dialogs);

    // The connect flow; automatic at start-up with automatic log-on.
    void DoConnect(bool automatic);
    void OnDisconnect();
    // The tray's disconnect: only while the client believes it is connected.
    void OnTrayDisconnect();
    void OnDisconnectAll();

    // Whether a connect succeeded and no disconnect has closed it since.
    [[nodiscard]] bool KnowsConnection() const { return m_open.has_value(); }

    // Hands the account, password and range of the open connection back to the client, so
    // that what was typed since cannot stand in for it; nothing when none is known.
    void RestoreOpenAccount();

    // Closes the open connection with the account it was opened with (or, when none is
    // known, with what the client holds). True when the gateway confirmed it.
    bool Disconnect();

private:
    // What a connection was opened with; kept in memory only.
    struct OpenAccount {
        std::string userName;
        std::string password;
        int rangeKind = 0;
    };

    void OnConnected(bool automatic);
    // noPrompt: the arrears prompt was switched off after this connect.
    void SaveAccount(bool automatic, bool noPrompt);
    void RetryAfterDisconnectAll(bool automatic);
    bool HandAccountToClient();
    // A disconnect-all of the handed account went through: it ended the open connection
    // when that was of the same account. True when it did.
    bool AllDisconnected();

    CFlowHost& m_host;
    CAccountPanel& m_panel;
    gateway::CQELVORNClient& m_client;
    config::CVORNConfig& m_config;
    CSettingsWriter& m_writer;
    platform::CMessageBox& m_messageBox;
    CSecondaryDialogs& m_dialogs;
    std::optional<OpenAccount> m_open;
    OpenAccount m_handed; // what the last HandAccountToClient gave the client
};

} // namespace app
