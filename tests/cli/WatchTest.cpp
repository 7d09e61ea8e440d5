/*
 * Drives the vornctl binary's watch command against one shared responding gatewayd and checks what
 * it prints, its exit status and its error text. The fixture starts the gatewayd once for the
 * suite and writes a config.xml into a named subfolder of the gatewayd's folder for each test.
 * Runs either finish through RunProgram or go on in the background through CWatchRun until a
 * signal stops them. Parameterised suites vary the stopping signal and the heartbeat entries of
 * the settings.
 */
#include "tests/support/BackgroundRun.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RespondingGatewayd.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::CRespondingGatewayd;
using testsupport::CTempFolder;
using testsupport::ProgramRun;

// One gatewayd with both heartbeat responders for the suite. vornctl probes every 5 s, so
// what takes longer (a level lost about 20 s after its server falls silent) is shown by the
// heartbeat tests with a short interval instead.
class WatchTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_gatewayd = std::make_unique<CRespondingGatewayd>("[a]\npassword = Secret-1\n");
        // An ASSERT in the suite setup marks every test of the suite failed when the gatewayd did
        // not start, and shows its stderr.
        ASSERT_TRUE(s_gatewayd->Started()) << s_gatewayd->Stderr();
    }

    static void TearDownTestSuite() { s_gatewayd.reset(); }

    // A working directory whose settings hold the heartbeat entries given.
    static std::filesystem::path Workdir(const std::string& name, const std::string& entries) {
        // Each test names its own subfolder, so the settings of one test never reach another.
        // create_directories accepts a folder that already exists, which lets
        // RefusesAnUnusableDuration rewrite the same one three times.
        std::filesystem::path workdir = s_gatewayd->Folder() / name;
        std::filesystem::create_directories(workdir);
        testsupport::WriteBytes(workdir / "config.xml",
                                "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>" +
                                    entries + "</VORNClientConfig>\n");
        return workdir;
    }

    // Both entries naming gatewayd's responders.
    static std::filesystem::path AnsweredWorkdir(const std::string& name) {
        // The campus entry uses an IP address and the domestic one a host name, so both forms of
        // host:port are read.
        return Workdir(name, "<HBSCam>127.0.0.1:" + std::to_string(s_gatewayd->Ports().campus) +
                                 "</HBSCam><HBSDom>localhost:" +
                                 std::to_string(s_gatewayd->Ports().domestic) + "</HBSDom>");
    }

    static ProgramRun Watch(const std::filesystem::path& workdir,
                            const std::vector<std::string>& options) {
        // The global --workdir option goes before the watch subcommand, and the test's own options
        // go after it.
        std::vector<std::string> arguments = {"--workdir", workdir.string(), "watch"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // Runs to completion with empty standard input and the workdir as the current directory.
        // It gives back the exit code, stdout and stderr.
        return testsupport::RunProgram(VORNCTL_PATH, arguments, "", workdir);
    }

    static inline std::unique_ptr<CRespondingGatewayd> s_gatewayd;
};

// A vornctl watch running in the background, its output in files.
class CWatchRun : public testsupport::CBackgroundRun {
public:
    // Uses the same arguments as Watch with no extra options, so the run lasts until Stop sends it
    // a signal.
    explicit CWatchRun(const std::filesystem::path& workdir)
        : CBackgroundRun(VORNCTL_PATH, {"--workdir", workdir.string(), "watch"}, workdir, "watch") {
    }
};

TEST_F(WatchTest, ShowsCampusThenDomesticUntilInterrupted) {
    CWatchRun watch(AnsweredWorkdir("both"));
    // The first domestic answer comes one probe cycle (5 s) after the start.
    EXPECT_EQ(watch.WaitForOutput("campus\ndomestic\n"), "campus\ndomestic\n") << watch.Err();
    // Stop returns the exit status, so SIGINT is expected to end the watch with status 0 rather
    // than by the signal.
    EXPECT_EQ(watch.Stop(SIGINT), 0);
    EXPECT_EQ(watch.Out(), "campus\ndomestic\n");
    EXPECT_EQ(watch.Err(), "");
}

class WatchSignalTest : public WatchTest, public testing::WithParamInterface<int> {};

// A closed terminal (SIGHUP) ends the watch as SIGTERM does.
TEST_P(WatchSignalTest, EndsCleanlyOnTheSignal) {
    // sigabbrev_np gives the signal's short name, so each parameter gets its own workdir and,
    // through the lambda below, its own test name.
    CWatchRun watch(AnsweredWorkdir(sigabbrev_np(GetParam())));
    EXPECT_EQ(watch.WaitForOutput("campus\n"), "campus\n") << watch.Err();
    EXPECT_EQ(watch.Stop(GetParam()), 0);
    EXPECT_EQ(watch.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, WatchSignalTest, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST_F(WatchTest, EndsAfterTheSecondsGiven) {
    // With one second given, only the campus line appears, because the domestic answer needs a
    // full probe cycle.
    const ProgramRun run = Watch(AnsweredWorkdir("seconds"), {"--seconds", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "campus\n");
    EXPECT_EQ(run.err, "");
}

struct SettingsCase {
    std::string name;
    std::string entries;
    int exitCode;
    std::string out;
    std::string err;
};

// gtest prints a parameter through this, so a failing case shows by its name alone.
std::ostream& operator<<(std::ostream& out, const SettingsCase& row) {
    return out << row.name;
}

class WatchSettingsTest : public WatchTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(WatchSettingsTest, NeedsAUsableEntry) {
    const SettingsCase& row = GetParam();
    // Zero seconds keeps each case short, so only the settings checks and the output at the start
    // are seen.
    const ProgramRun run = Watch(Workdir(row.name, row.entries), {"--seconds", "0"});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
}

const std::string kNoServers =
    "vornctl: the settings name no usable heartbeat server: HBSCam and HBSDom are missing or "
    "not of the form host:port\n";

// Each case with neither entry usable ends with status 4 and the same message. In bad_port, 99999
// is above the largest TCP port and ":5" has no host. With one usable entry the run goes on and
// warns about the other.
INSTANTIATE_TEST_SUITE_P(
    Entries, WatchSettingsTest,
    testing::Values(
        SettingsCase{"none", "<HBSInt>i:1</HBSInt>", 4, "", kNoServers},
        SettingsCase{"no_colons", "<HBSCam>campus</HBSCam><HBSDom>dom</HBSDom>", 4, "", kNoServers},
        SettingsCase{"bad_port", "<HBSCam>c:99999</HBSCam><HBSDom>:5</HBSDom>", 4, "", kNoServers},
        SettingsCase{"campus_only", "<HBSCam>127.0.0.1:9</HBSCam>", 0, "campus\n",
                     "vornctl: warning: HBSDom is missing or not of the form host:port; that "
                     "server is not probed\n"},
        SettingsCase{"domestic_only", "<HBSDom>127.0.0.1:9</HBSDom>", 0, "campus\n",
                     "vornctl: warning: HBSCam is missing or not of the form host:port; that "
                     "server is not probed\n"}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST_F(WatchTest, RefusesAnUnusableDuration) {
    for (const char* seconds : {"-1", "soon", "86401"}) {
        // All three values share one workdir. Each is expected to be refused with status 64, no
        // output and an error that names --seconds.
        const ProgramRun run = Watch(AnsweredWorkdir("duration"), {"--seconds", seconds});
        EXPECT_EQ(run.exitCode, 64) << seconds;
        EXPECT_EQ(run.out, "") << seconds;
        EXPECT_NE(run.err.find("--seconds"), std::string::npos) << run.err;
    }
}

} // namespace
