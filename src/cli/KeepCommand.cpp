/*
 * Registers the keep subcommand with the account options, --stay and the JSON option. Run chooses
 * the outgoing path and the account and requires the saved settings to be open. It then builds a
 * client that reports through a message box on standard error, and hands it to CKeepConnection
 * along with the saved settings, which name the heartbeat servers.
 */
#include "cli/KeepCommand.h"

#include "cli/CommandContext.h"
#include "cli/KeepConnection.h"
#include "cli/TerminalMessageBox.h"
#include "gateway/QELOpenSSLVORNClient.h"

#include <CLI/CLI.hpp>

namespace cli {

CLI::App* CKeepCommand::Register(CLI::App& parent) {
    CLI::App* command = parent.add_subcommand(
        "keep", "Connect, then stay connected: reconnect by itself after the gateway dropped\n"
                "the connection or the machine resumed, until SIGINT, SIGTERM or SIGHUP.");
    AddAccountOptions(*command);
    command->add_flag("--stay", m_stay, "leave the connection open when stopped");
    AddJsonOption(*command, "one JSON object a line for each event");
    command->footer("Without -u, the default account connects with its remembered password and\n"
                    "range. One line with a time stamp for every change of the reachability and\n"
                    "every reconnect. Exit status: as connect for the first connect; 0 after a\n"
                    "stop, or the connect status of the refusal that ended the reconnects.");
    return command;
}

int CKeepCommand::Run(CCommandContext& context) {
    config::UserInfo account;
    // A placeholder; ChooseAccount sets the range along with the account.
    Range range = Range::Free;
    if (const int status = context.ChooseOutgoing(); status != 0) {
        return status;
    }
    if (const int status = ChooseAccount(context, account, range); status != 0) {
        return status;
    }
    CSavedAccounts& saved = context.Saved();
    // CKeepConnection needs the settings to find the heartbeat servers, so keep stops here when
    // they cannot be read.
    if (!saved.IsOpen()) {
        return context.Fail(kExitSettingsFailed, saved.Error());
    }
    CTerminalMessageBox messageBox(context.Err());
    // The message box and client live in this frame and so outlive the CKeepConnection built
    // below, as its constructor requires.
    gateway::CQELOpenSSLVORNClient client(context.ChooseServer(), messageBox, Transport(context));
    GiveAccount(client, account, range);
    // Run's answer is the command's exit status; m_stay decides whether the connection is left
    // open on a stop.
    return CKeepConnection(context, client, Json()).Run(saved.Settings(), m_stay);
}

} // namespace cli
