/*
 * Runs vornctl in a working directory made hostile with pipes, a planted link, a killed save's
 * leftover, a folder others can write or a full account list, and checks that it refuses or copes
 * without blocking. Each test gets a fresh scripted TLS server on loopback, a second temporary
 * folder for the run, and a trusted ca.cer only when it calls Trust. Vornctl points --workdir and
 * --gateway at these before the test's own command. The checks cover exit codes, the start of
 * standard error, what the folder lists afterwards, and what reached the server.
 */
#include "tests/support/ProgramRun.h"
#include "tests/support/StuckPipe.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TlsTestServer.h"
#include "tools/gatewayd/Certificates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::CTempFolder;
using testsupport::ProgramRun;

const std::string kConnected =
    "HTTP/1.0 200 OK\r\n\r\nVORNCLIENT_START SUCCESS=YES USERNAME=carol FIXRATE=NO "
    "SCOPE=domestic DEFICIT=NO CONNECTIONS=1 BALANCE=2 IP=127.0.0.1 MESSAGE=m VORNCLIENT_END";

// Settings that name no server; accounts goes inside the Log element as given.
std::string PlainSettings(const std::string& accounts = "") {
    return "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>"
           "<Style ConPrompt=\"false\" AutoLogon=\"false\"/><Log>" +
           accounts + "</Log></VORNClientConfig>\n";
}

// A working directory beside a scripted server on loopback, which it trusts unless a test
// puts something else in place of "ca.cer".
class HostileFolderTest : public testing::Test {
protected:
    void SetUp() override {
        m_server = std::make_unique<testsupport::CTlsTestServer>(
            m_credentials.serverCertificatePem, m_credentials.serverKeyPem,
            std::vector<testsupport::ConnectionScript>{
                testsupport::ConnectionScript::Answer(kConnected)});
    }

    // Tests call this only when ca.cer should hold the CA, so one case can put a pipe there
    // instead.
    void Trust() const { m_folder.Write("ca.cer", m_credentials.caCertificatePem); }

    ProgramRun Vornctl(const std::vector<std::string>& command) const {
        std::vector<std::string> full = {"--workdir", m_folder.Path().string(), "--gateway",
                                         "127.0.0.1:" + std::to_string(m_server->Port())};
        full.insert(full.end(), command.begin(), command.end());
        return testsupport::RunProgram(VORNCTL_PATH, full, "", m_scratch.Path());
    }

    const gatewayd::Credentials m_credentials = gatewayd::IssueCredentials({"127.0.0.1"});
    CTempFolder m_folder;
    CTempFolder m_scratch;
    std::unique_ptr<testsupport::CTlsTestServer> m_server;
};

// --- Pipes in place of the files --------------------------------------------------------------

struct PipeCase {
    const char* name;
    const char* pipe;
    std::vector<std::string> command;
    int exitCode;
    std::string err; // what standard error begins with
};

// Lets googletest show a case by its name.
void PrintTo(const PipeCase& pipeCase, std::ostream* out) {
    *out << pipeCase.name;
}

class PipeInPlace : public HostileFolderTest, public testing::WithParamInterface<PipeCase> {};

// Every file but the piped one is written normally, so the pipe alone can cause the refusal.
TEST_P(PipeInPlace, IsRefusedWithoutWaiting) {
    const std::string pipe = GetParam().pipe;
    if (pipe != "ca.cer") {
        Trust();
    }
    if (pipe != "config.xml") {
        m_folder.Write("config.xml", PlainSettings());
    }
    testsupport::CStuckPipe stuck(m_folder / pipe);
    const ProgramRun run = Vornctl(GetParam().command);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    // Only the start of standard error is compared; for the ca_cer case just "vornctl: ".
    EXPECT_EQ(run.err.substr(0, GetParam().err.size()), GetParam().err);
    EXPECT_FALSE(stuck.Rescued());
    // Nothing reached the server, the password least of all.
    EXPECT_FALSE(m_server->ReceivedApplicationBytes());
}

// A settings file that is a pipe ends with 1, a certificate file that is a pipe with 4; only the
// "config" message suggests moving the file away.
INSTANTIATE_TEST_SUITE_P(
    Files, PipeInPlace,
    testing::Values(
        PipeCase{"config",
                 "config",
                 {"accounts"},
                 1,
                 "vornctl: \"config\" cannot be read: it is not a regular file; to start afresh, "
                 "move it away\n"},
        PipeCase{"config_xml",
                 "config.xml",
                 {"accounts"},
                 1,
                 "vornctl: \"config.xml\" cannot be read: it is not a regular file\n"},
        PipeCase{
            "ca_cer", "ca.cer", {"connect", "-u", "carol", "-p", "Secret99x"}, 4, "vornctl: "}),
    [](const testing::TestParamInfo<PipeCase>& info) { return info.param.name; });

// --- The lock file and leftovers --------------------------------------------------------------

TEST_F(HostileFolderTest, LockFileLinkIsNeverFollowed) {
    Trust();
    m_folder.Write("config.xml", PlainSettings());
    // config.lock is a link to a path in the scratch folder that does not exist.
    std::filesystem::create_symlink(m_scratch / "planted", m_folder / "config.lock");
    const ProgramRun run = Vornctl({"connect", "-u", "carol", "-p", "Secret99x", "--save"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("\"config.lock\" is not a regular file (a symbolic link, a folder or a "
                           "pipe); move it away"),
              std::string::npos)
        << run.err;
    // Nothing was created at the link's target, so the link was not followed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(m_scratch / "planted")));
    // No config file appears: the connection succeeds, but with the lock refused nothing was
    // saved.
    EXPECT_EQ(m_folder.Listing(), "ca.cer config.lock config.xml");
}

TEST_F(HostileFolderTest, SaveRemovesWhatAKilledSaveLeft) {
    Trust();
    m_folder.Write("config.xml", PlainSettings());
    // A leftover named like a save's temporary file.
    m_folder.Write(".config.Zq81xT", "sealed passwords of a killed save");
    const ProgramRun run = Vornctl({"connect", "-u", "carol", "-p", "Secret99x", "--save"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The leftover is gone, and the save wrote config and config.lock.
    EXPECT_EQ(m_folder.Listing(), "ca.cer config config.lock config.xml");
}

// --- The working directory ------------------------------------------------------------------

TEST_F(HostileFolderTest, FolderOthersCanWriteIsRefused) {
    Trust();
    m_folder.Write("config.xml", PlainSettings());
    // Mode 0777 lets others write the folder: the run is refused with exit code 1 before it writes
    // anything.
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0777), 0);
    const ProgramRun run = Vornctl({"accounts"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vornctl: the working directory " + m_folder.Path().string() +
                           " can be written by other users (mode 0777), who could put their own "
                           "settings and certificates there; make it yours alone (chmod 700 " +
                           m_folder.Path().string() + ")\n");
    EXPECT_EQ(m_folder.Listing(), "ca.cer config.xml");
}

// --- The default account of a full list -------------------------------------------------------

TEST_F(HostileFolderTest, AccountSavedBesideTenOthersIsListedAndLogsOn) {
    // Ten accounts, u0 to u9, are saved already; carol is logged on with her password remembered.
    Trust();
    std::string accounts;
    for (int i = 0; i < 10; ++i) {
        accounts += "<UserInfo Username=\"u" + std::to_string(i) +
                    "\" Access=\"domestic\" Password=\"pw\"/>";
    }
    m_folder.Write("config.xml", PlainSettings(accounts));
    const ProgramRun connect =
        Vornctl({"connect", "-u", "carol", "-p", "Secret99x", "--remember-password"});
    ASSERT_EQ(connect.exitCode, 0) << connect.err;

    const ProgramRun list = Vornctl({"accounts"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // carol comes first and is marked default; 11 lines are her and the ten others.
    EXPECT_EQ(list.out.rfind("carol\tfree\tpassword remembered\tdefault\n", 0), 0u) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 11) << list.out;

    const ProgramRun automatic = Vornctl({"connect"});
    EXPECT_EQ(automatic.exitCode, 0) << automatic.err;
    // The first connect and the automatic one; listing accounts sent nothing.
    ASSERT_EQ(m_server->Requests().size(), 2u);
    EXPECT_NE(m_server->Requests()[1].find("uid=carol&password=Secret99x"), std::string::npos)
        << m_server->Requests()[1];
}

} // namespace
