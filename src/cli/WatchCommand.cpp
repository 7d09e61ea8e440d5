/*
 * Registers watch with its --seconds and --json options. Once the settings are open and the
 * outgoing interface is chosen, it hands the settings and an optional time limit to CReachWatch,
 * whose exit status it answers.
 */
#include "cli/WatchCommand.h"

#include "cli/CommandContext.h"
#include "cli/ReachWatch.h"

#include <CLI/CLI.hpp>

namespace cli {
namespace {

// A day: longer runs are meant to end by a signal.
constexpr unsigned kMostSeconds = 86'400;

} // namespace

CLI::App* CWatchCommand::Register(CLI::App& parent) {
    CLI::App* command = parent.add_subcommand(
        "watch", "Probe the heartbeat servers of the settings and print the reachability\n"
                 "(none, campus or domestic) at the start and at every change.");
    command
        ->add_option("--seconds", m_seconds,
                     "end after N seconds (default: at SIGINT, SIGTERM or SIGHUP)")
        ->type_name("N")
        ->check(CLI::Range(0U, kMostSeconds));
    command->add_flag("--json", m_json, "one JSON object a line for each state");
    return command;
}

int CWatchCommand::Run(CCommandContext& context) {
    CSavedAccounts& saved = context.Saved();
    // Settings that cannot be opened end the command with kExitSettingsFailed and their reason.
    if (!saved.IsOpen()) {
        return context.Fail(kExitSettingsFailed, saved.Error());
    }
    if (const int status = context.ChooseOutgoing(); status != 0) {
        return status;
    }
    std::optional<std::chrono::seconds> limit;
    // Without --seconds the limit stays empty, and the watch runs until a signal comes.
    if (m_seconds) {
        limit = std::chrono::seconds(*m_seconds);
    }
    return CReachWatch(context, m_json).Run(saved.Settings(), limit);
}

} // namespace cli
