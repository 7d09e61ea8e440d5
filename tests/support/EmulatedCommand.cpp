#include "tests/support/EmulatedCommand.h"

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#ifndef VORN_TEST_EMULATOR
#define VORN_TEST_EMULATOR ""
#endif

namespace testsupport {
namespace {

constexpr std::string_view kElfMagic = "\177ELF";

// The bytes of an ELF header that say which machine a program is for: its class, byte
// order and machine number. Nothing for a file that is no ELF program (a script, a word).
std::optional<std::array<char, 4>> MachineOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<char, 20> header{};
    if (!in.read(header.data(), header.size()) ||
        std::string_view(header.data(), kElfMagic.size()) != kElfMagic) {
        return std::nullopt;
    }
    return std::array<char, 4>{header[4], header[5], header[18], header[19]};
}

// Under qemu-user, /proc/self/exe is the emulated program, not qemu.
bool IsBuiltForThisMachine(const std::string& word) {
    static const std::optional<std::array<char, 4>> own = MachineOf("/proc/self/exe");
    std::error_code error;
    return own && std::filesystem::is_regular_file(word, error) && MachineOf(word) == own;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

} // namespace

Command ThroughEmulator(const Command& command, const std::vector<std::string>& emulator) {
    if (emulator.empty()) {
        return command;
    }
    if (IsBuiltForThisMachine(command.program.string())) {
        Command emulated{emulator.front(), {emulator.begin() + 1, emulator.end()}};
        emulated.arguments.push_back(command.program.string());
        emulated.arguments.insert(emulated.arguments.end(), command.arguments.begin(),
                                  command.arguments.end());
        return emulated;
    }
    Command emulated = command;
    for (auto word = emulated.arguments.begin(); word != emulated.arguments.end(); ++word) {
        if (IsBuiltForThisMachine(*word)) {
            emulated.arguments.insert(word, emulator.begin(), emulator.end());
            break;
        }
    }
    return emulated;
}

Command HostCommand(const std::filesystem::path& program,
                    const std::vector<std::string>& arguments) {
    static const std::vector<std::string> emulator = Words(VORN_TEST_EMULATOR);
    return ThroughEmulator({program, arguments}, emulator);
}

} // namespace testsupport
