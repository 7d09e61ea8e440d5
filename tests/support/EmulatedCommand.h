#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A program and its arguments, as the tests start them.
struct Command {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};

// The command with emulator's words put before the first of its words that names a program
// built for the machine this test program is built for: the program itself, or the one that
// a starter such as env, ip netns exec or unshare runs. Unchanged without an emulator or
// such a word.
Command ThroughEmulator(const Command& command, const std::vector<std::string>& emulator);

// The command that starts program with arguments here. A cross build's tests run under an
// emulator, and the kernel cannot start the programs of the build without a binfmt handler
// either, so those go through the same emulator; a native build starts them as they are.
Command HostCommand(const std::filesystem::path& program,
                    const std::vector<std::string>& arguments);

} // namespace testsupport
