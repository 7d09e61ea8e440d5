/*
 * Turns a typed target into script arguments and starts the tool's script in a terminal.
 * PingParameters limits the target to the parameter buffer. Launch then converts the GBK text to
 * UTF-8, finds the script through FindScript, picks a terminal emulator and starts the script
 * detached with the words from SplitParameters.
 */
#include "diag/NetworkTools.h"

#include "platform/system/Launch.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkText.h"

#include <system_error>
#include <utility>

namespace diag {
namespace {

constexpr std::string_view kContinuous = " -t";
constexpr std::string_view kBlanks = " \t";

} // namespace

const char* ScriptName(Tool tool) {
    switch (tool) {
    case Tool::Ping:
        return "ping-script.sh";
    case Tool::Tracert:
        return "tracert-script.sh";
    case Tool::Nslookup:
        return "nslookup-script.sh";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

std::string PingParameters(std::string_view host, bool continuous) {
    // With continuous set, 1023 - 3 = 1020 bytes are left for the target. A 1022-byte target is
    // cut to at most 1020 bytes, so " -t" still ends within 1023.
    const std::size_t room = kMaxParameterLength - (continuous ? kContinuous.size() : 0);
    std::string text(host.substr(0, platform::GbkFitLength(host, room)));
    if (continuous) {
        text += kContinuous;
    }
    return text;
}

std::vector<std::string> SplitParameters(std::string_view text) {
    std::vector<std::string> words;
    // For "  a\tb  " this gives "a" and "b"; the trailing blanks end the loop at the break.
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(kBlanks);
        if (start == std::string_view::npos) {
            break;
        }
        text.remove_prefix(start);
        // find_first_of answers npos for the last word, and min turns that into the rest of the
        // text.
        const std::size_t end = std::min(text.find_first_of(kBlanks), text.size());
        words.emplace_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

CToolLauncher::CToolLauncher(std::filesystem::path folder,
                             std::optional<platform::TerminalEmulator> terminal,
                             std::filesystem::path installed)
    : m_folder(std::move(folder)), m_terminal(std::move(terminal)),
      m_installed(std::move(installed)) {}

std::filesystem::path CToolLauncher::FindScript(Tool tool) const {
    // The working folder is searched first, so its script takes precedence over the
    // installation's.
    for (const std::filesystem::path& folder : {m_folder, m_installed}) {
        std::filesystem::path script = std::filesystem::absolute(folder / ScriptName(tool));
        // Errors from the check are swallowed: a path that cannot be examined counts as absent,
        // and the next folder is tried.
        std::error_code missing;
        if (std::filesystem::is_regular_file(script, missing)) {
            return script;
        }
    }
    return {};
}

bool CToolLauncher::Launch(Tool tool, std::string_view gbkParameters, std::string& error) const {
    // The conversion comes first, so text that is not GBK is reported before any script or
    // terminal is looked for.
    const platform::ConvertedText parameters = platform::GbkToUtf8(gbkParameters);
    if (!parameters.Ok()) {
        error = "the target is not GBK text: " + parameters.error;
        return false;
    }
    const std::filesystem::path script = FindScript(tool);
    if (script.empty()) {
        error = std::string("the script ") + ScriptName(tool) + " is not installed in " +
                std::filesystem::absolute(m_folder).string() + " nor in " + m_installed.string();
        return false;
    }
    // A configured emulator is used as given; otherwise the desktop's is searched for again at
    // every launch.
    const std::optional<platform::TerminalEmulator> terminal =
        m_terminal ? m_terminal : platform::FindTerminalEmulator();
    if (!terminal) {
        error = "no terminal emulator is installed";
        return false;
    }
    return platform::StartDetached(
        terminal->program, terminal->CommandLine(script, SplitParameters(parameters.text)), error);
}

} // namespace diag
