/*
 * Runs vornctl's report command as a child process and checks the report file nsr.txt that it
 * writes in the --workdir folder, whose path it prints on standard output. If a folder already
 * holds the report's name, the command must fail with exit code 4 and exactly two lines on
 * standard error. Inside a fresh network namespace, an interface name and alias that carry control
 * characters must appear in the report as \xNN escapes, so no raw ESC or BEL reaches the file and
 * no forged row appears.
 */
#include "tests/support/NetworkNamespace.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using testsupport::CTempFolder;
using testsupport::ProgramRun;

TEST(ReportCommand, WritesTheReportInTheWorkdirAndPrintsItsPath) {
    const CTempFolder folder;
    const CTempFolder scratch;
    // Standard input is empty, and the run gets a scratch folder of its own, kept apart from the
    // workdir that receives the report.
    const ProgramRun run = testsupport::RunProgram(
        VORNCTL_PATH, {"report", "--workdir", folder.Path().string()}, "", scratch.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Standard output is the report's full path followed by a single newline.
    EXPECT_EQ(run.out, (folder / "nsr.txt").string() + "\n");
    EXPECT_EQ(run.err, "");
    const std::string report = testsupport::ReadBytes(folder / "nsr.txt");
    EXPECT_TRUE(report.starts_with("//////////////////////////////////////////////\n"));
    EXPECT_NE(report.find("七、网络端口状态\n"), std::string::npos);
}

TEST(ReportCommand, SaysWhyWhenTheReportCannotBeWritten) {
    const CTempFolder folder;
    // Even root cannot open a folder for writing.
    std::filesystem::create_directory(folder / "nsr.txt");
    const CTempFolder scratch;
    const ProgramRun run = testsupport::RunProgram(
        VORNCTL_PATH, {"report", "--workdir", folder.Path().string()}, "", scratch.Path());
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vornctl: warning: Fail to open report file\n"
                       "vornctl: Fail to report network state\n");
}

// Run as `ip netns exec` runs a program: in the namespace, with its own /sys.
TEST(ReportCommand, WritesTheNamesAndAliasesOfANamespacesInterfacesEscaped) {
    std::string reason;
    if (!testsupport::CNetworkNamespace::CanCreate(reason)) {
        GTEST_SKIP() << reason;
    }
    // Interfaces added below exist only in this namespace, so the report shows just these and the
    // namespace's own.
    const testsupport::CNetworkNamespace names("report");
    const std::string odd = "e\x1b[31m0";
    // A veth pair creates both ends at once: the oddly named interface and its peer e1, which then
    // carries the alias.
    ASSERT_TRUE(names.Ip({"link", "add", odd, "type", "veth", "peer", "name", "e1"}));
    ASSERT_TRUE(names.Ip({"link", "set", "e1", "alias", "uplink\n\t9\tfalse row\x1b]0;owned\x07"}));
    const CTempFolder folder;
    const CTempFolder scratch;
    const ProgramRun run = testsupport::RunProgram("/usr/sbin/ip",
                                                   {"netns", "exec", names.Name(), VORNCTL_PATH,
                                                    "report", "--workdir", folder.Path().string()},
                                                   "", scratch.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string file = testsupport::ReadBytes(folder / "nsr.txt");
    EXPECT_EQ(file.find_first_of("\x1b\x07"), std::string::npos) << file;
    // ESC becomes \x1b, while the printable "[31m0" that follows it stays as it is.
    EXPECT_NE(file.find("\t\t标识: \te\\x1b[31m0\n"), std::string::npos) << file;
    const std::string alias = "uplink\\x0a\\x099\\x09false row\\x1b]0;owned\\x07\n";
    EXPECT_NE(file.find("\t\t描述: \t" + alias), std::string::npos) << file;
    // The alias's newline and tabs must not have started a row of their own.
    EXPECT_EQ(file.find("\n\t9\t"), std::string::npos) << file;
}

} // namespace
