/*
 * Builds vornctl's CLI11 command line: the constructor adds the global options and then one
 * CSubcommand per command, keeping each registered CLI::App paired with its object in m_commands.
 * Parse runs CLI11 once and maps the chosen App back to its CSubcommand through Chosen. A help
 * request, a usage error or a missing command becomes a ParsedCommandLine field instead of an
 * exception. ParseGateway and the --gateway callback fill m_global during parsing, and a refused
 * value sets m_globalInvalid so that the hint points at the top-level help.
 */
#include "cli/CommandLine.h"

#include "cli/AccountsCommand.h"
#include "cli/AnnouncementsCommand.h"
#include "cli/ForgetCommand.h"
#include "cli/GatewayCommand.h"
#include "cli/GuardCommand.h"
#include "cli/KeepCommand.h"
#include "cli/ReportCommand.h"
#include "cli/WatchCommand.h"
#include "config/ServerSettings.h"
#include "platform/netio/HostResolver.h"

#include <algorithm>
#include <string_view>

namespace cli {
namespace {

constexpr const char* kDescription =
    "Opens and closes connections at the campus network gateway, keeps the saved\n"
    "accounts of the working directory, reports the network state, watches how far the\n"
    "network reaches, and keeps a connection open. Each command has its own --help.";

// Add gives each subcommand that still carries this footer the short kSubcommandFooter instead.
constexpr const char* kFooter = R"(Synopsis:
  connect -u USER [PASSWORD] [--range free|paid] [--save] [--remember-password]
          [--auto-logon]
  connect [--range free|paid]
  disconnect -u USER [PASSWORD] [--range free|paid]
  disconnect-all -u USER [PASSWORD]
  accounts
  forget NAME | forget --all
  announcements
  report
  guard [--once]
  watch [--seconds N]
  keep [-u USER [PASSWORD]] [--range free|paid] [--stay]

Password (one of):
  -p, --password PASS read it from the command line (others may see it until it
                      is read, and it stays in the shell's history)
  --password-stdin    read it as one line from standard input
                      without either, it is asked for on the terminal

Exit status:
  0   success
  1   wrong or missing password, or (connect without -u) unreadable settings
  2   missing user name, or no default account
  3   no access range                4   any other failure
  5   too many open connections      6   no right to paid addresses
  64  the command line is not usable
  disconnect-all: 1 missing password, 2 missing user name, 4 any refusal by the
  server (a wrong password included) and any other failure
  accounts and forget: 0 success, 1 the settings could not be read or saved, or
  there is no such account
  announcements: 0 the document was downloaded, 4 it was not
  report: 0 nsr.txt was written (a part that could not be read is a warning),
  4 it could not be written
  guard: 0 the gateway is pinned, 3 it was not pinned, 4 a step failed, 1 this
  process cannot change the neighbour table
  watch: 0 ended by SIGINT, SIGTERM, SIGHUP or --seconds, 1 the settings could not
  be read, 4 the settings name no usable heartbeat server
  keep: as connect for the first connect, 1 the settings could not be read, 4 no
  usable heartbeat server or the last disconnect failed; after SIGINT, SIGTERM or
  SIGHUP 0, or the connect status of the refusal that ended the reconnects (1, 2, 3
  or 6)
  Control characters in the server's text are shown escaped, as \x1b.)";

constexpr const char* kSubcommandFooter = "Exit status: see 'vornctl --help'.";

// Splits HOST[:PORT]; an IPv6 address is written in brackets, which the host leaves off.
bool ParseGateway(std::string_view text, GlobalOptions& options) {
    size_t hostEnd = 0;
    std::string_view host;
    // Bracketed form: for "[::1]:8443" the host is "::1" and hostEnd ends up on the ':' after ']'.
    if (text.starts_with('[')) {
        hostEnd = text.find(']');
        if (hostEnd == std::string_view::npos) {
            return false;
        }
        host = text.substr(1, hostEnd - 1);
        ++hostEnd;
        if (host.find(':') == std::string_view::npos ||
            !platform::IsNumericAddress(std::string(host))) {
            return false;
        }
    } else {
        // find answers npos when there is no colon. For "gw:8443", hostEnd is 2 and the host is
        // "gw"; for "gw", hostEnd is the size.
        hostEnd = std::min(text.find(':'), text.size());
        host = text.substr(0, hostEnd);
    }
    if (host.empty()) {
        return false;
    }
    // The host is set even if the port below is then refused. The caller throws in that case.
    options.gatewayHost = std::string(host);
    if (hostEnd == text.size()) {
        return true;
    }
    // Catches text after the bracket that is not a port, as in "[::1]x".
    if (text[hostEnd] != ':') {
        return false;
    }
    options.gatewayPort = config::ParsePort(text.substr(hostEnd + 1));
    // A port that ParsePort refuses leaves gatewayPort empty and fails the whole value.
    return options.gatewayPort.has_value();
}

} // namespace

// To add a subcommand: write a class deriving from CSubcommand in its own file pair
// src/cli/<Name>Command.{h,cpp} (Register adds its options to the parent App, Run does
// the work through the CCommandContext), add the .cpp to src/cli/CMakeLists.txt, and add
// one line below. The order here is the order of the help's list.
CCommandLine::CCommandLine() : m_app(kDescription, "vornctl") {
    AddGlobalOptions();
    Add(std::make_unique<CGatewayCommand>(CGatewayCommand::Action::Connect));
    Add(std::make_unique<CGatewayCommand>(CGatewayCommand::Action::Disconnect));
    Add(std::make_unique<CGatewayCommand>(CGatewayCommand::Action::DisconnectAll));
    Add(std::make_unique<CAccountsCommand>());
    Add(std::make_unique<CForgetCommand>());
    Add(std::make_unique<CAnnouncementsCommand>());
    Add(std::make_unique<CReportCommand>());
    Add(std::make_unique<CGuardCommand>());
    Add(std::make_unique<CWatchCommand>());
    Add(std::make_unique<CKeepCommand>());
}

void CCommandLine::AddGlobalOptions() {
    m_app.footer(kFooter);
    // Zero subcommands is allowed by CLI11 here, so that "--help" alone parses; Parse reports a
    // missing command itself. At most one can be chosen, which Chosen relies on.
    m_app.require_subcommand(0, 1);
    // The global options may also follow the subcommand.
    m_app.fallthrough();
    m_app
        .add_option("--workdir", m_global.workdir,
                    "folder of ca.cer and the settings (default: $XDG_DATA_HOME/vornclient\n"
                    "when installed, the current one in a build tree)")
        ->type_name("DIR");
    m_app
        .add_option_function<std::string>(
            "--gateway",
            [this](const std::string& gateway) {
                if (!ParseGateway(gateway, m_global)) {
                    // Flagged before throwing, because the subcommand may already be chosen, yet
                    // the fault lies in a global option.
                    m_globalInvalid = true;
                    throw CLI::ValidationError("--gateway wants HOST or HOST:PORT, not \"" +
                                               gateway + "\"");
                }
            },
            "gateway server and TLS port, over the settings' Server element")
        ->type_name("HOST[:PORT]");
    m_app
        .add_option("--interface", m_global.interfaceName,
                    "network interface that every connection goes out through, over the\n"
                    "settings' Server Interface attribute")
        ->type_name("IFACE");
}

void CCommandLine::Add(std::unique_ptr<CSubcommand> command) {
    CLI::App* app = command->Register(m_app);
    // Only a footer equal to the top-level one is replaced, so connect's own footer stays.
    if (app->get_footer() == kFooter) {
        app->footer(kSubcommandFooter);
    }
    // The App pointer is the key Chosen matches against.
    m_commands.emplace_back(app, std::move(command));
}

CSubcommand* CCommandLine::Chosen() const {
    const std::vector<CLI::App*> chosen = m_app.get_subcommands();
    if (chosen.empty()) {
        return nullptr;
    }
    const auto found = std::find_if(m_commands.begin(), m_commands.end(),
                                    [&](const auto& entry) { return entry.first == chosen[0]; });
    return found == m_commands.end() ? nullptr : found->second.get();
}

ParsedCommandLine CCommandLine::Parse(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        m_app.parse(reversed);
        parsed.command = Chosen();
        if (parsed.command == nullptr) {
            parsed.error = "no command given";
        }
    } catch (const CLI::CallForHelp&) {
        parsed.help = m_app.help();
        return parsed;
    } catch (const CLI::ParseError& error) {
        parsed.error = UsageError(error);
    }
    if (!parsed.error.empty()) {
        const std::vector<CLI::App*> chosen = m_app.get_subcommands();
        // Example: "vornctl connect --range x" gives "Try 'vornctl connect --help'.", while
        // "vornctl --gateway [x] connect" points at the top-level help.
        const bool top = chosen.empty() || m_globalInvalid;
        parsed.hint = "Try 'vornctl " + (top ? "" : chosen[0]->get_name() + " ") + "--help'.";
        parsed.command = nullptr;
    }
    return parsed;
}

// The library's words, except where an argument it did not expect is a command or an option
// the user may have mistyped. A stray argument is not repeated: it is often a password typed
// without -p.
std::string CCommandLine::UsageError(const CLI::ParseError& error) const {
    // With true, the leftovers of the chosen subcommand are included as well.
    const std::vector<std::string> unexpected = m_app.remaining(true);
    // Only CLI11's "extra arguments" error is reworded; every other error keeps the library's
    // text.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr || unexpected.empty()) {
        return error.what();
    }
    const std::string& first = unexpected.front();
    // With no subcommand chosen, the first stray word is taken for a mistyped command.
    if (m_app.get_subcommands().empty()) {
        return "unknown command \"" + first + "\"";
    }
    if (!first.starts_with('-')) {
        return "unexpected argument";
    }
    // An option's name, without a value given with it.
    return "unknown option \"" + first.substr(0, first.find('=')) + "\"";
}

} // namespace cli
