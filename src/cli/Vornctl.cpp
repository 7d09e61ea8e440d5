/*
 * Parses the arguments, hides any secret they carried, and then, in that order, prints help,
 * reports a usage failure, or enters the working directory and runs the chosen subcommand.
 */
#include "cli/Vornctl.h"

#include "cli/CommandContext.h"
#include "cli/CommandLine.h"
#include "cli/HiddenArguments.h"

#include <string>
#include <vector>

namespace cli {

int CVornctl::Run(std::span<char*> arguments) {
    CCommandLine commandLine;
    const ParsedCommandLine parsed =
        commandLine.Parse(std::vector<std::string>(arguments.begin(), arguments.end()));
    // Hiding comes before the help and error checks, so a password is overwritten even when the
    // run then stops early.
    if (parsed.command != nullptr) {
        // Every user may read the arguments for as long as the program runs (keep: for days).
        HideSecretArguments(arguments, parsed.command->CommandLineSecret());
    }
    if (!parsed.help.empty()) {
        std::fputs(parsed.help.c_str(), m_out);
        return 0;
    }
    CCommandContext context(m_out, m_err, commandLine.Global());
    // No command means the parse failed; its error and hint are reported with kExitUsage.
    if (parsed.command == nullptr) {
        return context.Fail(kExitUsage, parsed.error + "\n" + parsed.hint);
    }
    if (const int status = context.EnterWorkdir(); status != 0) {
        return status;
    }
    return parsed.command->Run(context);
}

} // namespace cli
