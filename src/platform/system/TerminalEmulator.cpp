/*
 * Picks a terminal emulator by searching PATH through a fixed list, and builds the arguments that
 * make it run a command. FindTerminalEmulator stores the found program with its prefix word, and
 * CommandLine later lays out prefix, command and arguments in that order.
 */
#include "platform/system/TerminalEmulator.h"

#include "platform/system/Launch.h"

#include <array>

namespace platform {

std::vector<std::string>
TerminalEmulator::CommandLine(const std::filesystem::path& command,
                              const std::vector<std::string>& arguments) const {
    // With prefix {"--"}, command /bin/x and arguments {"a"}, the result is {"--", "/bin/x", "a"}.
    std::vector<std::string> words = commandPrefix;
    words.push_back(command.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::optional<TerminalEmulator> FindTerminalEmulator() {
    struct Known {
        const char* name;
        const char* prefix; // nullptr when the command follows directly
    };
    static constexpr std::array<Known, 9> kKnown = {{
        {"x-terminal-emulator", "-e"},
        {"gnome-terminal", "--"},
        {"konsole", "-e"},
        {"xfce4-terminal", "-x"},
        {"mate-terminal", "-x"},
        {"alacritty", "-e"},
        {"kitty", nullptr},
        {"foot", nullptr},
        {"xterm", "-e"},
    }};
    // The list order is the preference: the first name that FindOnPath resolves wins, and later
    // names are never searched.
    for (const Known& known : kKnown) {
        std::filesystem::path program = FindOnPath(known.name);
        if (program.empty()) {
            continue;
        }
        TerminalEmulator terminal{std::move(program), {}};
        if (known.prefix != nullptr) {
            terminal.commandPrefix.emplace_back(known.prefix);
        }
        return terminal;
    }
    return std::nullopt;
}

} // namespace platform
