/*
 * Serves connect, disconnect and disconnect-all with one class chosen by m_action. Register adds
 * that action's options to CLI11, and the subcommand callback runs Check after parsing to apply
 * the flag implications and refuse combinations. Run then chooses the outgoing interface and the
 * account (typed, with its password read, or the saved default) and builds a client for the chosen
 * server. That client reports on standard error, and Run hands it the account and range before
 * doing the action. Server refusals become exit statuses by negating the client's result code, and
 * a connect that succeeds may save the account.
 */
#include "cli/GatewayCommand.h"

#include "cli/CommandContext.h"
#include "cli/SavedAccounts.h"
#include "cli/StatusJson.h"
#include "cli/TerminalMessageBox.h"
#include "gateway/QELOpenSSLVORNClient.h"
#include "gateway/StatusRows.h"
#include "platform/system/Terminal.h"
#include "resources/StringTable.h"

#include <CLI/CLI.hpp>
#include <array>

namespace cli {
namespace {

// Exit status of a failed disconnect, which reports only success or failure.
inline constexpr int kExitDisconnectFailed = 4;

struct Wording {
    const char* name;
    const char* description;
};

// By CGatewayCommand::Action.
constexpr std::array<Wording, 3> kWordings = {{
    {"connect", "Open a connection and show its status."},
    {"disconnect", "Close this machine's connection."},
    {"disconnect-all", "Close every connection of USER."},
}};

constexpr const char* kConnectFooter =
    "The flags save the account after a successful connect; each implies the ones before\n"
    "it. Without -u, the default account connects with its remembered password and range.";

} // namespace

CLI::App* CGatewayCommand::Register(CLI::App& parent) {
    // Indexed by the Action value, so kWordings must keep Action's order; at throws for an Action
    // past the array.
    const Wording& wording = kWordings.at(static_cast<std::size_t>(m_action));
    CLI::App* command = parent.add_subcommand(wording.name, wording.description);
    AddAccountOptions(*command);
    // Only connect has the save flags, --json and its own footer.
    if (m_action == Action::Connect) {
        AddConnectOptions(*command);
        AddJsonOption(*command, "print the status, or the failure, as one JSON object");
        command->footer(kConnectFooter);
    }
    return command;
}

void CGatewayCommand::AddJsonOption(CLI::App& command, const char* description) {
    command.add_flag("--json", m_options.json, description);
}

void CGatewayCommand::AddAccountOptions(CLI::App& command) {
    CLI::Option* user =
        command.add_option("-u,--user", m_options.userName, "the account")->type_name("USER");
    // -u is required for disconnect and disconnect-all; connect may fall back to the default
    // account.
    if (m_action != Action::Connect) {
        user->required();
    }
    AddPasswordOptions(command);
    // disconnect-all takes no range.
    if (m_action != Action::DisconnectAll) {
        command
            .add_option_function<std::string>(
                "--range",
                [this](const std::string& range) {
                    // The IsMember check refuses any other word before this callback runs, so
                    // anything that is not "paid" here is "free".
                    m_options.range = range == "paid" ? Range::Paid : Range::Free;
                },
                "free addresses only (default), or free and paid")
            ->type_name("free|paid")
            ->check(CLI::IsMember({"free", "paid"}).description(""));
    }
    // Runs once the subcommand's options are parsed, so Check sees them all together.
    command.callback([this] { Check(); });
}

void CGatewayCommand::GiveAccount(gateway::CQELVORNClient& client, const config::UserInfo& account,
                                  Range range) {
    // The account's texts are already GBK, converted by ChooseAccount or read from the settings.
    client.SetUserName(account.username.CStr());
    client.SetPassword(account.password.CStr());
    client.SetRange(range == Range::Paid ? gateway::RANGE_PAID : gateway::RANGE_FREE);
}

void CGatewayCommand::AddPasswordOptions(CLI::App& command) {
    CLI::Option* argument =
        command
            .add_option_function<std::string>(
                "-p,--password",
                [this](const std::string& password) {
                    m_options.password = password;
                    // The source decides both how ReadPassword gets the password and whether
                    // CommandLineSecret exposes it.
                    m_options.passwordSource = PasswordSource::Argument;
                },
                "the password, which others may see until it is read (without it or "
                "--password-stdin it is asked for on the terminal, the safe ways)")
            ->type_name("PASS");
    command
        .add_flag_callback(
            "--password-stdin", [this] { m_options.passwordSource = PasswordSource::Stdin; },
            "read the password as one line from standard input")
        ->excludes(argument);
}

void CGatewayCommand::AddConnectOptions(CLI::App& command) {
    command.add_flag("--save", m_options.save, "save the account as the default account");
    command.add_flag("--remember-password", m_options.rememberPassword,
                     "also remember its password");
    command.add_flag("--auto-logon", m_options.autoLogon, "also log it on automatically");
}

void CGatewayCommand::Check() {
    // Implications run from the strongest flag down: --auto-logon alone sets rememberPassword and
    // then save.
    m_options.rememberPassword = m_options.rememberPassword || m_options.autoLogon;
    m_options.save = m_options.save || m_options.rememberPassword;
    // Without -u, any password option or save flag is refused. "connect -p x" fails here, before
    // any account is looked up.
    if (!m_options.userName &&
        (m_options.passwordSource != PasswordSource::Terminal || m_options.save)) {
        throw CLI::ValidationError("a connect without -u uses the default account; give -u "
                                   "USER with a password or --save");
    }
}

std::string_view CGatewayCommand::CommandLineSecret() const {
    // Only a password given with -p is answered; stdin and terminal passwords give an empty view.
    return m_options.passwordSource == PasswordSource::Argument
               ? std::string_view(m_options.password)
               : std::string_view();
}

gateway::TransportOptions CGatewayCommand::Transport(const CCommandContext& context) {
    gateway::TransportOptions options;
    options.outgoing = context.Outgoing();
    return options;
}

int CGatewayCommand::Run(CCommandContext& context) {
    config::UserInfo account;
    Range range = Range::Free;
    // The interface is checked first, so an unusable one fails before a password is asked for.
    if (const int status = context.ChooseOutgoing(); status != 0) {
        return status;
    }
    if (const int status = ChooseAccount(context, account, range); status != 0) {
        return status;
    }
    // Reached without open settings only when -u was given, since ChooseAccount ends the command
    // otherwise. Here the failure is just a warning, and its status is ignored.
    if (!context.Saved().IsOpen()) {
        context.Fail(0, "warning: " + context.Saved().Error());
    }
    CTerminalMessageBox messageBox(context.Err());
    gateway::CQELOpenSSLVORNClient client(context.ChooseServer(), messageBox, Transport(context));
    GiveAccount(client, account, range);

    switch (m_action) {
    case Action::Connect:
        return RunConnect(context, client, account, range);
    case Action::Disconnect:
        // disconnect answers only success, so any failure exits with 4 and the server's message.
        if (!client.Disconnect()) {
            return context.FailGbk(kExitDisconnectFailed, client.GetMessage());
        }
        context.PrintRows(gateway::DisconnectedStatusRows());
        return 0;
    default:
        // The negated result code is the exit status.
        if (const int code = client.DisconnectAll(); code != gateway::RESULT_OK) {
            return context.FailGbk(-code, client.GetMessage());
        }
        context.PrintGbk(resources::LoadResString(resources::IDS_ALL_DISCONNECTED));
        return 0;
    }
}

int CGatewayCommand::RunConnect(CCommandContext& context, gateway::CQELVORNClient& client,
                                const config::UserInfo& account, Range range) const {
    // With --json, the failure object goes to standard output while the message still goes to
    // standard error.
    if (const int code = client.Connect(); code != gateway::RESULT_OK) {
        if (m_options.json) {
            context.PrintJson(FailedJson(-code, client.GetMessage()));
        }
        return context.FailGbk(-code, client.GetMessage());
    }
    // The account is saved only after the connect succeeded.
    RememberAccount(context, account, range);
    if (m_options.json) {
        context.PrintJson(ConnectedJson(client.GetResult()));
    } else {
        context.PrintRows(gateway::ConnectedStatusRows(client.GetResult()));
    }
    return 0;
}

int CGatewayCommand::ChooseAccount(CCommandContext& context, config::UserInfo& account,
                                   Range& range) {
    // Free unless --range says otherwise. For the default account, the saved access may raise it
    // to paid below.
    range = m_options.range.value_or(Range::Free);
    if (m_options.userName) {
        std::string password;
        std::string gbk;
        // Short-circuits in order: the user name is converted before the password is read, so a
        // bad name fails without a prompt. gbk is reused for both texts.
        if (!context.ToGbk("user name", *m_options.userName, gateway::kMaxUserNameLength, gbk) ||
            !account.username.Assign(gbk) || !ReadPassword(context, password) ||
            !context.ToGbk("password", password, gateway::kMaxPasswordLength, gbk,
                           CCommandContext::Typed::Secret) ||
            !account.password.Assign(gbk)) {
            return kExitUsage;
        }
        return 0;
    }
    CSavedAccounts& saved = context.Saved();
    if (!saved.IsOpen()) {
        return context.Fail(kExitSettingsFailed, saved.Error());
    }
    switch (saved.FindDefault(account)) {
    case CSavedAccounts::DefaultAccount::Found:
        // A saved ACCESS_OVERALL makes the default range paid, but only when --range was not
        // given.
        if (!m_options.range && account.access == config::ACCESS_OVERALL) {
            range = Range::Paid;
        }
        return 0;
    case CSavedAccounts::DefaultAccount::NoPassword:
        // The negated result codes give the exit statuses that the help lists for a missing
        // password and a missing user name.
        return context.Fail(-gateway::RESULT_BAD_PASSWORD,
                            "the default account has no remembered password; give -u USER");
    default:
        return context.Fail(-gateway::RESULT_NO_USER_NAME,
                            "there is no default account; give -u USER");
    }
}

bool CGatewayCommand::ReadPassword(const CCommandContext& context, std::string& password) const {
    std::optional<std::string> read;
    switch (m_options.passwordSource) {
    case PasswordSource::Argument:
        password = m_options.password;
        return true;
    case PasswordSource::Stdin:
        read = platform::ReadLineFromStdin();
        break;
    case PasswordSource::Terminal:
        read = platform::ReadSecretFromTerminal("Password for " + m_options.userName.value_or("") +
                                                ": ");
        break;
    }
    // Empty when standard input had no line, or when there was no terminal to ask on.
    if (!read) {
        context.Fail(kExitUsage, m_options.passwordSource == PasswordSource::Stdin
                                     ? "no password on standard input"
                                     : "no password given and no terminal to ask on (use -p or "
                                       "--password-stdin)");
        return false;
    }
    password = std::move(*read);
    return true;
}

// After a successful connect, as the connect flow saves the account when asked: the paid
// range is remembered only for an account that also logs on automatically.
void CGatewayCommand::RememberAccount(CCommandContext& context, const config::UserInfo& account,
                                      Range range) const {
    if (!m_options.save) {
        return;
    }
    config::UserInfo record;
    record.username = account.username;
    record.savePassword = m_options.rememberPassword;
    // Without --remember-password, the record's password stays as default-constructed.
    if (record.savePassword) {
        record.password = account.password;
    }
    // For example, --remember-password with --range paid saves ACCESS_DOMESTIC; only --auto-logon
    // with --range paid saves ACCESS_OVERALL.
    record.access = m_options.autoLogon && range == Range::Paid ? config::ACCESS_OVERALL
                                                                : config::ACCESS_DOMESTIC;
    CSavedAccounts& saved = context.Saved();
    // A failed save is only a warning, and the connect still exits 0.
    if (!saved.Remember(record, m_options.autoLogon)) {
        context.Fail(0, "warning: connected, but " + saved.Error());
    }
}

} // namespace cli
