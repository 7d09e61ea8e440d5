/*
 * Shows each network tool's target dialog modally. On acceptance, it starts the tool through the
 * launcher with the target converted to GBK. The answer is true only when the launch succeeded.
 * Conversion and launch errors are shown through the message box, and nothing is started after
 * either.
 */
#include "ui/ToolDialogs.h"

#include "platform/system/MessageBox.h"
#include "ui/NslookupDlg.h"
#include "ui/PingDialog.h"
#include "ui/QtGbk.h"
#include "ui/TracertDlg.h"

namespace ui {

CToolDialogs::CToolDialogs(const diag::CToolLauncher& launcher, platform::CMessageBox& messages)
    : m_launcher(launcher), m_messages(messages) {}

bool CToolDialogs::OnPingTool(QWidget* parent) {
    CPingDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // The "持续" choice reaches Launch only for ping.
    return Launch(diag::Tool::Ping, dialog.Host(), dialog.Continuous());
}

bool CToolDialogs::OnTracertTool(QWidget* parent) {
    CTracertDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    return Launch(diag::Tool::Tracert, dialog.Host(), false);
}

bool CToolDialogs::OnNslookupTool(QWidget* parent) {
    CNslookupDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    return Launch(diag::Tool::Nslookup, dialog.Host(), false);
}

bool CToolDialogs::Launch(diag::Tool tool, const QString& host, bool continuous) {
    const platform::ConvertedText target = ToGbk(host);
    // A target GBK cannot hold is reported and never reaches the launcher.
    if (!target.Ok()) {
        m_messages.Inform(target.error);
        return false;
    }
    // Only ping gets extra parameters; tracert and nslookup receive the bare target.
    const std::string parameters =
        tool == diag::Tool::Ping ? diag::PingParameters(target.text, continuous) : target.text;
    std::string error;
    if (!m_launcher.Launch(tool, parameters, error)) {
        m_messages.Inform(error);
        return false;
    }
    return true;
}

} // namespace ui
