#include "diag/NetworkTools.h"

#include "platform/system/WorkingDirectory.h"
#include "platform/text/GbkCodec.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/StandIn.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using testsupport::CTempFolder;

// One row: the target and continuous flag given to diag::PingParameters, and the exact text it
// must return.
struct PingCase {
    std::string host;
    bool continuous;
    std::string expected;
};

// Prints only the host's length and the flag, so rows whose hosts run to a thousand bytes stay
// short in test names and failure output.
void PrintTo(const PingCase& ping, std::ostream* out) {
    *out << ping.host.size() << " bytes, continuous " << ping.continuous;
}

class PingParameters : public testing::TestWithParam<PingCase> {};

// A continuous ping appends " -t" even to an empty host, and blanks around the host are kept. The
// result never exceeds 1023 bytes: 1100 'a's with " -t" become 1020 'a's plus the 3-byte suffix.
// In the last row, 1019 'a's plus a two-byte character would reach 1021 bytes before the suffix,
// so the whole character is dropped rather than split.
TEST_P(PingParameters, AreTheTargetAndTheContinuousSuffix) {
    EXPECT_EQ(diag::PingParameters(GetParam().host, GetParam().continuous), GetParam().expected);
}

// "测" is B2 E2 in GBK: a cut never splits it.
INSTANTIATE_TEST_SUITE_P(
    Targets, PingParameters,
    testing::Values(PingCase{"10.0.0.1", true, "10.0.0.1 -t"},
                    PingCase{"10.0.0.1", false, "10.0.0.1"}, PingCase{"", true, " -t"},
                    PingCase{"", false, ""}, PingCase{"  host  ", false, "  host  "},
                    PingCase{std::string(1023, 'a'), false, std::string(1023, 'a')},
                    PingCase{std::string(1100, 'a'), true, std::string(1020, 'a') + " -t"},
                    PingCase{std::string(1019, 'a') + "\xB2\xE2", true,
                             std::string(1019, 'a') + " -t"}));

// Input text and the exact list of words SplitParameters must return for it.
struct SplitCase {
    std::string text;
    std::vector<std::string> words;
};

class SplitParameters : public testing::TestWithParam<SplitCase> {};

// Only spaces and tabs separate words. Quotes, semicolons, $( ) and backticks stay inside words as
// ordinary characters, and text made only of blanks gives no words at all.
TEST_P(SplitParameters, SplitsAtBlanksOnly) {
    EXPECT_EQ(diag::SplitParameters(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitParameters,
    testing::Values(SplitCase{"", {}}, SplitCase{" \t ", {}},
                    SplitCase{"10.0.0.1 -t", {"10.0.0.1", "-t"}}, SplitCase{"  host\t ", {"host"}},
                    SplitCase{"x; touch /tmp/owned", {"x;", "touch", "/tmp/owned"}},
                    SplitCase{"\"a b\" $(id)", {"\"a", "b\"", "$(id)"}}));

TEST(ToolScripts, AreNamedAfterTheirTools) {
    EXPECT_STREQ(diag::ScriptName(diag::Tool::Ping), "ping-script.sh");
    EXPECT_STREQ(diag::ScriptName(diag::Tool::Tracert), "tracert-script.sh");
    EXPECT_STREQ(diag::ScriptName(diag::Tool::Nslookup), "nslookup-script.sh");
}

// A working directory with stand-ins for the three scripts and for a terminal emulator that
// takes "-e command args...", each recording what it was given.
class ToolLauncher : public testing::Test {
protected:
    void SetUp() override {
        testsupport::WriteStandIn(m_folder, "terminal", "terminal.args", "shift\nexec \"$@\"\n");
        for (const char* script : {"ping-script.sh", "tracert-script.sh", "nslookup-script.sh"}) {
            testsupport::WriteStandIn(m_folder, script, "script.args");
        }
    }

    diag::CToolLauncher Launcher() const {
        return diag::CToolLauncher(m_folder.Path(),
                                   platform::TerminalEmulator{m_folder / "terminal", {"-e"}});
    }

    std::string Recorded(const std::string& file) const {
        return testsupport::ReadWhenWritten(m_folder / file);
    }

    CTempFolder m_folder;
};

// A target full of shell syntax must arrive as plain words. The script gets it split at blanks,
// and the terminal gets "-e", the script path, then the same words. None of the three touch forms
// runs, so the owned file must not exist afterwards.
TEST_F(ToolLauncher, HandsACommandLikeTargetToTheScriptAsPlainArguments) {
    const std::string owned = (m_folder / "owned").string();
    const std::string target =
        "x; touch " + owned + " $(touch " + owned + ") `touch " + owned + "`";
    std::string error;
    ASSERT_TRUE(Launcher().Launch(diag::Tool::Tracert, target, error)) << error;
    EXPECT_EQ(Recorded("script.args"),
              "x;\ntouch\n" + owned + "\n$(touch\n" + owned + ")\n`touch\n" + owned + "`\n");
    EXPECT_EQ(Recorded("terminal.args"), "-e\n" + (m_folder / "tracert-script.sh").string() +
                                             "\nx;\ntouch\n" + owned + "\n$(touch\n" + owned +
                                             ")\n`touch\n" + owned + "`\n");
    EXPECT_FALSE(std::filesystem::exists(owned));
}

TEST_F(ToolLauncher, RunsThePingScriptWithTheParameterText) {
    std::string error;
    ASSERT_TRUE(Launcher().Launch(diag::Tool::Ping, diag::PingParameters("10.0.0.1", true), error))
        << error;
    EXPECT_EQ(Recorded("script.args"), "10.0.0.1\n-t\n");
}

// The target is handed over in GBK and the script records it in UTF-8, so the launcher converts
// the text before starting the script.
TEST_F(ToolLauncher, GivesTheScriptTheTargetInUtf8) {
    std::string error;
    ASSERT_TRUE(
        Launcher().Launch(diag::Tool::Nslookup, platform::GbkFromLiteral("校园.测试"), error))
        << error;
    EXPECT_EQ(Recorded("script.args"), "校园.测试\n");
}

// Three refusals, each reported through the same reused error string and checked by its own
// phrase: a lone "\xB2" that is not a whole GBK character, a removed ping script, and a terminal
// path that does not exist. Since none of them starts a script, script.args must never be written.
TEST_F(ToolLauncher, RefusesWhatItCannotStart) {
    std::string error;
    EXPECT_FALSE(Launcher().Launch(diag::Tool::Ping, "\xB2", error));
    EXPECT_NE(error.find("not GBK"), std::string::npos) << error;
    std::filesystem::remove(m_folder / "ping-script.sh");
    EXPECT_FALSE(Launcher().Launch(diag::Tool::Ping, "10.0.0.1", error));
    EXPECT_NE(error.find("ping-script.sh is not installed"), std::string::npos) << error;
    const diag::CToolLauncher broken(m_folder.Path(),
                                     platform::TerminalEmulator{m_folder / "no-terminal", {}});
    EXPECT_FALSE(broken.Launch(diag::Tool::Tracert, "10.0.0.1", error));
    EXPECT_NE(error.find("cannot start"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(m_folder / "script.args"));
}

// The third constructor argument is a fallback folder. With no scripts in workdir, the nslookup
// script is found in m_folder. The ping script written into workdir after the launcher was built
// is still used, so lookup happens at each Launch rather than at construction.
TEST_F(ToolLauncher, FindsTheInstalledScriptWhenTheWorkingDirectoryHasNone) {
    const CTempFolder workdir;
    const diag::CToolLauncher launcher(
        workdir.Path(), platform::TerminalEmulator{m_folder / "terminal", {"-e"}}, m_folder.Path());
    std::string error;
    ASSERT_TRUE(launcher.Launch(diag::Tool::Nslookup, "campus.example", error)) << error;
    EXPECT_EQ(Recorded("terminal.args"),
              "-e\n" + (m_folder / "nslookup-script.sh").string() + "\ncampus.example\n");
    // The working directory's own script goes first.
    testsupport::WriteStandIn(workdir, "ping-script.sh", "own.args");
    ASSERT_TRUE(launcher.Launch(diag::Tool::Ping, "10.0.0.1", error)) << error;
    EXPECT_EQ(testsupport::ReadWhenWritten(workdir / "own.args"), "10.0.0.1\n");
}

// Without a fallback argument, the launcher falls back to the installed folder reported by
// CWorkingDirectory, and the error names that folder after " nor in ".
TEST(ToolLauncherDefaults, LookInTheFolderOfTheInstallationsFiles) {
    const CTempFolder empty;
    const diag::CToolLauncher launcher(empty.Path(),
                                       platform::TerminalEmulator{empty / "no-terminal", {}});
    std::string error;
    EXPECT_FALSE(launcher.Launch(diag::Tool::Ping, "10.0.0.1", error));
    EXPECT_NE(error.find(" nor in " + platform::CWorkingDirectory().InstalledFolder().string()),
              std::string::npos)
        << error;
}

} // namespace
