/*
 * Registers the accounts subcommand, which prints the saved accounts either as text or, with
 * --json, as one JSON object.
 */
#include "cli/AccountsCommand.h"

#include "cli/CommandContext.h"

#include <CLI/CLI.hpp>

namespace cli {

CLI::App* CAccountsCommand::Register(CLI::App& parent) {
    CLI::App* command =
        parent.add_subcommand("accounts", "List the saved accounts and the switches.");
    command->add_flag("--json", m_json, "print them as one JSON object");
    return command;
}

int CAccountsCommand::Run(CCommandContext& context) {
    CSavedAccounts& saved = context.Saved();
    if (!saved.IsOpen()) {
        return context.Fail(kExitSettingsFailed, saved.Error());
    }
    CJsonObject json;
    // The flag picks the listing, and either failure exits with kExitSettingsFailed; JSON is
    // printed only after it was built without error.
    if (m_json ? !saved.ListJson(json) : !saved.PrintList(context.Out())) {
        return context.Fail(kExitSettingsFailed, saved.Error());
    }
    if (m_json) {
        context.PrintJson(json);
    }
    return 0;
}

} // namespace cli
