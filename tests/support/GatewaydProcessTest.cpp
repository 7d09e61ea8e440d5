/*
 * Checks that a gatewayd started through CGatewaydProcess dies with its starter program. The test
 * makes itself a subreaper, runs the starter program on a temporary folder, reads gatewayd's
 * process id from the file the starter writes, kills the starter with SIGKILL and then waits for
 * gatewayd itself to end.
 */
#include "tests/support/GatewaydProcess.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;

// A program killed outright, as a sanitizer's halt ends it, takes its gatewayd with it.
TEST(GatewaydProcessTest, GatewaydEndsWithTheProgramThatStartedIt) {
    // The orphaned gatewayd comes to this process, which can then see how it ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const testsupport::CTempFolder folder;
    const pid_t starter =
        testsupport::SpawnProgram(GATEWAYD_STARTER_PATH, {folder.Path().string()},
                                  {{}, folder / "starter.out", folder / "starter.err"});
    ASSERT_GT(starter, 0);
    const std::filesystem::path pidFile = folder / "gatewayd.pid";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return std::filesystem::exists(pidFile); }, 60s))
        << testsupport::ReadFile(folder / "starter.err");
    const pid_t gatewayd = std::stoi(testsupport::ReadFile(pidFile));
    ASSERT_GT(gatewayd, 0);
    // Signal 0 only checks that the process exists, so gatewayd is known to be running before its
    // starter goes.
    ASSERT_EQ(kill(gatewayd, 0), 0);

    ASSERT_EQ(kill(starter, SIGKILL), 0);
    ASSERT_TRUE(testsupport::WaitForProgram(starter).has_value());
    int status = 0;
    // This process can reap gatewayd only because, as subreaper, it inherits gatewayd once the
    // starter has died.
    const bool ended = testsupport::WaitUntil(
        [&] { return waitpid(gatewayd, &status, WNOHANG) == gatewayd; }, 30s);
    if (!ended) {
        kill(gatewayd, SIGKILL);
        waitpid(gatewayd, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "gatewayd outlived the program that started it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

} // namespace
