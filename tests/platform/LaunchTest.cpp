/*
 * Tests the launch helpers and terminal emulator lookup with temporary folders, recording programs
 * that write their arguments into a file, and CPathForTest, which sets PATH for the test's scope.
 * FindOnPath, StartDetached and OpenInDesktopApplication are checked for PATH order, argument
 * passing and error text. FindTerminalEmulator is checked for which installed terminal it picks
 * and how that terminal takes a command.
 */
#include "platform/system/Launch.h"

#include "platform/system/TerminalEmulator.h"
#include "tests/support/StandIn.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using testsupport::CTempFolder;

using testsupport::CPathForTest;
using testsupport::ReadWhenWritten;

// A stand-in that records its arguments into <folder>/<name>.args.
std::filesystem::path StandIn(const CTempFolder& folder, const std::string& name) {
    return testsupport::WriteStandIn(folder, name, name + ".args");
}

TEST(Launch, FindsAnExecutableOnPathAndPassesOverTheRest) {
    const CTempFolder first;
    const CTempFolder second;
    first.Write("tool", "not executable");
    const std::filesystem::path tool = StandIn(second, "tool");
    // PATH starts with two empty entries, then a folder whose "tool" is not executable. The search
    // must pass over all three and find the one in the second folder.
    const CPathForTest path("::" + first.Path().string() + ":" + second.Path().string());
    EXPECT_EQ(platform::FindOnPath("tool"), tool);
    // A name found nowhere gives an empty path, not an error.
    EXPECT_EQ(platform::FindOnPath("no-such-tool"), std::filesystem::path());
}

TEST(Launch, StartsAProgramWithItsArgumentsAsTheyAre) {
    const CTempFolder folder;
    const std::filesystem::path program = StandIn(folder, "program");
    std::string error;
    // A space, an empty string and shell syntax must each reach the program unchanged, one per
    // line in the args file. "$(id)" arriving literally shows no shell expanded it.
    ASSERT_TRUE(platform::StartDetached(program, {"a b", "", "$(id)"}, error)) << error;
    // The program runs detached, so the file is read only once it has been written.
    EXPECT_EQ(ReadWhenWritten(folder / "program.args"), "a b\n\n$(id)\n");
    EXPECT_FALSE(platform::StartDetached(folder / "missing", {}, error));
    EXPECT_NE(error.find("cannot start"), std::string::npos) << error;
}

TEST(Launch, OpensAFileThroughXdgOpenByItsAbsolutePath) {
    const CTempFolder folder;
    StandIn(folder, "xdg-open");
    const CPathForTest path(folder.Path().string());
    std::string error;
    // A relative name is made absolute against the current directory before xdg-open receives it.
    ASSERT_TRUE(platform::OpenInDesktopApplication("nsr.txt", error)) << error;
    EXPECT_EQ(ReadWhenWritten(folder / "xdg-open.args"),
              (std::filesystem::current_path() / "nsr.txt").string() + "\n");
}

TEST(Launch, SaysSoWhenThereIsNoXdgOpen) {
    const CTempFolder folder;
    const CPathForTest path(folder.Path().string());
    std::string error;
    EXPECT_FALSE(platform::OpenInDesktopApplication("nsr.txt", error));
    // With PATH holding only an empty folder, the lookup fails and the error text is exact.
    EXPECT_EQ(error, "xdg-open is not installed");
}

TEST(TerminalEmulator, PrefersTheSystemsChoiceAndKnowsHowEachTakesACommand) {
    const CTempFolder folder;
    const CPathForTest path(folder.Path().string());
    EXPECT_FALSE(platform::FindTerminalEmulator().has_value());

    StandIn(folder, "xterm");
    StandIn(folder, "xfce4-terminal");
    std::optional<platform::TerminalEmulator> terminal = platform::FindTerminalEmulator();
    ASSERT_TRUE(terminal.has_value());
    // With both xterm and xfce4-terminal present, xfce4-terminal wins. It takes "-x" before the
    // script, and the script's own arguments follow unchanged.
    EXPECT_EQ(terminal->program, folder / "xfce4-terminal");
    EXPECT_EQ(terminal->CommandLine("/opt/ping-script.sh", {"10.0.0.1", "-t"}),
              (std::vector<std::string>{"-x", "/opt/ping-script.sh", "10.0.0.1", "-t"}));

    StandIn(folder, "x-terminal-emulator");
    terminal = platform::FindTerminalEmulator();
    ASSERT_TRUE(terminal.has_value());
    // Once x-terminal-emulator exists it is preferred over both, and its prefix is "-e".
    EXPECT_EQ(terminal->program, folder / "x-terminal-emulator");
    EXPECT_EQ(terminal->commandPrefix, std::vector<std::string>{"-e"});
}

} // namespace
