#include "tests/support/EmulatedCommand.h"

#include "tests/support/TempFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Command;
using testsupport::CTempFile;
using testsupport::ThroughEmulator;

const std::vector<std::string> kEmulator = {"/usr/bin/qemu-emu", "-L", "/root"};

// The start of an ELF program as this test program's own, or with another machine number.
std::string OwnHeader(bool otherMachine) {
    std::string header = testsupport::ReadBytes("/proc/self/exe").substr(0, 20);
    if (otherMachine) {
        header[18] = static_cast<char>(header[18] ^ 0x5A);
    }
    return header;
}

class EmulatedCommand : public testing::Test {
protected:
    const CTempFile m_target{OwnHeader(false)};
    const CTempFile m_foreign{OwnHeader(true)};
    const CTempFile m_script{"#!/bin/sh\nexit 0\n"};

    std::string Target() const { return m_target.Path().string(); }
    // A starter such as env or ip, not built for the tests' machine.
    std::string Starter() const { return m_script.Path().string(); }
};

TEST_F(EmulatedCommand, StartsAProgramOfTheTestsMachineThroughTheEmulator) {
    const Command command = ThroughEmulator({Target(), {"connect", "-u"}}, kEmulator);
    EXPECT_EQ(command.program, "/usr/bin/qemu-emu");
    EXPECT_EQ(command.arguments,
              (std::vector<std::string>{"-L", "/root", Target(), "connect", "-u"}));
}

TEST_F(EmulatedCommand, PutsTheEmulatorBeforeTheFirstProgramAStarterRuns) {
    const Command command = ThroughEmulator(
        {Starter(), {"netns", "exec", "site", Target(), "report", Target()}}, kEmulator);
    EXPECT_EQ(command.program, Starter());
    EXPECT_EQ(command.arguments,
              (std::vector<std::string>{"netns", "exec", "site", "/usr/bin/qemu-emu", "-L", "/root",
                                        Target(), "report", Target()}));
}

TEST_F(EmulatedCommand, LeavesOtherCommandsAsTheyAre) {
    const std::string foreign = m_foreign.Path().string();
    const std::vector<Command> rows = {
        {foreign, {"-x"}},
        {Starter(), {"a", "b"}},
        {Starter(), {"A=1", Starter(), foreign, "missing-file"}},
    };
    for (const Command& row : rows) {
        const Command command = ThroughEmulator(row, kEmulator);
        EXPECT_EQ(command.program, row.program);
        EXPECT_EQ(command.arguments, row.arguments) << row.program;
    }
}

TEST_F(EmulatedCommand, ChangesNothingWithoutAnEmulator) {
    const Command command = ThroughEmulator({"/usr/bin/env", {"A=1", Target()}}, {});
    EXPECT_EQ(command.program, "/usr/bin/env");
    EXPECT_EQ(command.arguments, (std::vector<std::string>{"A=1", Target()}));
}

} // namespace
