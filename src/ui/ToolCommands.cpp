/*
 * Runs a network tool's modal target dialog. Once the dialog is accepted, it converts the typed
 * target to GBK and asks the launcher to start the tool. A cancelled dialog, a failed conversion
 * or a failed launch answers false; the two failures are also told through the message box.
 * Launcher and message box are held by reference.
 */
#include "ui/ToolCommands.h"

#include "platform/system/MessageBox.h"
#include "ui/NslookupDlg.h"
#include "ui/PingDialog.h"
#include "ui/QtGbk.h"
#include "ui/TracertDlg.h"

namespace ui {

CToolCommands::CToolCommands(const diag::CToolLauncher& launcher, platform::CMessageBox& messages)
    : m_launcher(launcher), m_messages(messages) {}

bool CToolCommands::OnPingTool(QWidget* parent) {
    CPingDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // Only ping carries the continuous flag; the other tools pass false.
    return Launch(diag::Tool::Ping, dialog.Host(), dialog.Continuous());
}

bool CToolCommands::OnTracertTool(QWidget* parent) {
    CTracertDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    return Launch(diag::Tool::Tracert, dialog.Host(), false);
}

bool CToolCommands::OnNslookupTool(QWidget* parent) {
    CNslookupDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    return Launch(diag::Tool::Nslookup, dialog.Host(), false);
}

bool CToolCommands::Launch(diag::Tool tool, const QString& host, bool continuous) {
    const platform::ConvertedText target = ToGbk(host);
    // A target GBK cannot hold starts nothing.
    if (!target.Ok()) {
        m_messages.Inform(target.error);
        return false;
    }
    // Ping's parameters are built from the target and the flag; the other tools take the converted
    // target alone.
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
