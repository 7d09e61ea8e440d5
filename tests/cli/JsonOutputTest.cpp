/*
 * Checks the JSON that vornctl writes. cli::JsonQuoted must turn any byte string into a JSON
 * string literal, with control characters escaped and ill-formed UTF-8 replaced by U+FFFD.
 * CJsonObject must build nested objects from GBK and plain values. The JsonOutput fixture shares
 * one responding gatewayd across its tests, gives each test fresh folders, and checks connect,
 * accounts, watch and keep output line by line. Two standalone tests feed texts holding quotes,
 * backslashes, escape sequences and invalid bytes, one from a scripted TLS server and one from an
 * announcement site, and require output that still parses and carries those texts back.
 */
#include "cli/JsonObject.h"
#include "platform/text/GbkCodec.h"
#include "tests/support/BackgroundRun.h"
#include "tests/support/GatewaydSite.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RespondingGatewayd.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestAccounts.h"
#include "tests/support/TlsTestServer.h"
#include "tools/gatewayd/Certificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using testsupport::CRespondingGatewayd;
using testsupport::CTempFolder;
using testsupport::ProgramRun;

// Every line of text as one JSON value; a line that does not parse fails the test.
std::vector<json> ParseLines(const std::string& text) {
    std::vector<json> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // EXPECT_NO_THROW lets the loop go on after a bad line, which adds no value, so a caller's
        // later count check also fails.
        EXPECT_NO_THROW(values.push_back(json::parse(line))) << line;
    }
    return values;
}

// name labels each instance in test names and, through PrintTo, in failure output.
struct QuotedCase {
    const char* name;
    std::string input;
    // For control_characters this equals the input: the escapes must decode back to exactly the
    // raw bytes.
    std::string parsed; // what a JSON parser reads back
};

void PrintTo(const QuotedCase& quotedCase, std::ostream* out) {
    *out << quotedCase.name;
}

class Quoted : public testing::TestWithParam<QuotedCase> {};

TEST_P(Quoted, ParsesBackToTheTextWithBrokenBytesReplaced) {
    const std::string quoted = cli::JsonQuoted(GetParam().input);
    // The explicit length of 5 keeps the leading NUL in the set; built from the literal alone, the
    // string would stop at that NUL and be empty. None of these bytes may appear raw in the quoted
    // text.
    EXPECT_EQ(quoted.find_first_of(std::string("\x00\x01\x1b\x7f\n", 5)), std::string::npos)
        << quoted;
    json parsed;
    // Parsing the result back checks that the escapes are valid JSON and that nothing changed
    // except the replacements.
    ASSERT_NO_THROW(parsed = json::parse(quoted)) << quoted;
    EXPECT_EQ(parsed.get<std::string>(), GetParam().parsed);
}

// The replacement character U+FFFD encoded in UTF-8, which JsonQuoted puts in place of ill-formed
// bytes.
const std::string kFffd = "\xEF\xBF\xBD";

// Well-formed Chinese text and the four-byte character pass unchanged. Each byte of an ill-formed
// sequence becomes one U+FFFD: the two-byte tail cut off at the end gives two, and the four bytes
// past the last code point give four. The control-character case is built with length 11 to keep
// its embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, Quoted,
    testing::Values(
        QuotedCase{"plain", "alice 36.80", "alice 36.80"},
        QuotedCase{"quotes_and_backslashes", R"(a"b\c\"d)", R"(a"b\c\"d)"},
        QuotedCase{"control_characters", std::string("\x00\x01\b\f\n\r\t\x1b[31m\x7f", 11),
                   std::string("\x00\x01\b\f\n\r\t\x1b[31m\x7f", 11)},
        QuotedCase{"chinese_and_astral", "校园网 \xF0\x9F\x98\x80", "校园网 \xF0\x9F\x98\x80"},
        QuotedCase{"stray_continuation_and_bad_lead", "a\x80z\xFF", "a" + kFffd + "z" + kFffd},
        QuotedCase{"cut_at_the_end", "ok\xE6\xA0", "ok" + kFffd + kFffd},
        QuotedCase{"overlong_slash", "\xC0\xAF", kFffd + kFffd},
        QuotedCase{"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        QuotedCase{"past_the_last_code_point", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        QuotedCase{"gbk_bytes_taken_for_utf8", "\xD5\xC5\xC8\xFD", kFffd + kFffd + kFffd + kFffd}),
    [](const testing::TestParamInfo<QuotedCase>& info) { return info.param.name; });

TEST(JsonObject, NestsObjectsAndArraysInTheOrderAdded) {
    cli::CJsonObject inner;
    // Each setter returns the object, so calls chain; Null stores a JSON null.
    inner.Number("n", -5).Boolean("b", true).Null("z");
    cli::CJsonObject outer;
    // The GBK bytes made from the literal must come out as the same Chinese text in UTF-8. Array
    // with an empty list gives [].
    outer.Gbk("gbk", platform::GbkFromLiteral("张三"))
        .Object("inner", inner)
        .Array("list", {inner, cli::CJsonObject()})
        .Array("none", {});
    const json parsed = json::parse(outer.Str());
    // nlohmann::json compares objects by key and value, so this comparison does not depend on the
    // order of the keys.
    EXPECT_EQ(parsed, json::parse(R"({"gbk":"张三","inner":{"n":-5,"b":true,"z":null},)"
                                  R"("list":[{"n":-5,"b":true,"z":null},{}],"none":[]})"));
    EXPECT_EQ(parsed.begin().key(), "gbk");
}

// vornctl --json end to end against one gatewayd with accounts and heartbeat responders.
class JsonOutput : public testing::Test {
protected:
    // Started once for the suite; kTestAccounts supplies the alice and bob accounts and passwords
    // used below.
    static void SetUpTestSuite() {
        s_gatewayd = std::make_unique<CRespondingGatewayd>(testsupport::kTestAccounts);
        ASSERT_TRUE(s_gatewayd->Started()) << s_gatewayd->Stderr();
    }

    static void TearDownTestSuite() { s_gatewayd.reset(); }

    // A working directory that trusts gatewayd and probes its responders.
    void SetUp() override {
        // m_workdir is new for each test, so copying without overwrite succeeds. The config makes
        // vornctl probe gatewayd's campus and domestic responders on 127.0.0.1.
        std::filesystem::copy_file(s_gatewayd->StateDir() / "ca.cer", m_workdir.Path() / "ca.cer");
        m_workdir.Write("config.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
                                      "<VORNClientConfig><Style ConPrompt=\"false\"/><Log/>"
                                      "<HBSCam>127.0.0.1:" +
                                          std::to_string(s_gatewayd->Ports().campus) +
                                          "</HBSCam><HBSDom>127.0.0.1:" +
                                          std::to_string(s_gatewayd->Ports().domestic) +
                                          "</HBSDom><Server Host=\"127.0.0.1\"/>"
                                          "</VORNClientConfig>\n");
    }

    std::vector<std::string> Arguments(const std::vector<std::string>& command) const {
        // Global options come first, with --gateway naming localhost and gatewayd's TLS port,
        // followed by the command.
        std::vector<std::string> arguments = {"--workdir", m_workdir.Path().string(), "--gateway",
                                              "localhost:" +
                                                  std::to_string(s_gatewayd->Ports().tls)};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return arguments;
    }

    ProgramRun Vornctl(const std::vector<std::string>& command) const {
        return testsupport::RunProgram(VORNCTL_PATH, Arguments(command), "", m_scratch.Path());
    }

    static inline std::unique_ptr<CRespondingGatewayd> s_gatewayd;
    // Members, so each test gets its own fresh workdir and scratch folder.
    CTempFolder m_workdir;
    CTempFolder m_scratch;
};

TEST_F(JsonOutput, ConnectGivesTheStatusRowsByEnglishKeys) {
    // --save stores alice in the workdir, and the accounts command below reads it back.
    const ProgramRun run = Vornctl(
        {"connect", "-u", "alice", "-p", "Secret-99", "--range", "paid", "--save", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> lines = ParseLines(run.out);
    ASSERT_EQ(lines.size(), 1U) << run.out;
    // Exactly one stdout line: a status object with English keys.
    EXPECT_EQ(lines[0], json::parse(R"({"status":"connected","user":"alice",)"
                                    R"("address":"127.0.0.1","package":"包月20元",)"
                                    R"("time_used":"31小时","range":"paid","connections":"1",)"
                                    R"("balance":"36.80","advice":"建议使用校园卡交费"})"));

    const ProgramRun free = Vornctl({"connect", "-u", "bob", "-p", "Bob-pass-1", "--json"});
    ASSERT_EQ(free.exitCode, 0) << free.err;
    const json bob = json::parse(free.out);
    // Bob's account has no package, so package is null and range is free.
    EXPECT_EQ(bob["package"], nullptr);
    EXPECT_EQ(bob["range"], "free");

    // After the --save above, alice is the only account and the default one, with no password
    // remembered.
    const ProgramRun accounts = Vornctl({"accounts", "--json"});
    ASSERT_EQ(accounts.exitCode, 0) << accounts.err;
    EXPECT_EQ(json::parse(accounts.out),
              json::parse(R"({"accounts":[{"name":"alice","range":"free",)"
                          R"("password_remembered":false,"default":true}],)"
                          R"("automatic_logon":false,"arrears_prompt":false})"));
}

TEST_F(JsonOutput, AFailedConnectKeepsItsExitStatusAndSaysWhyInJson) {
    const ProgramRun run = Vornctl({"connect", "-u", "alice", "-p", "wrong", "--json"});
    // A refused password exits with status 1, and the JSON repeats that status as exit_status;
    // stderr is not empty either.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const json failed = json::parse(run.out);
    EXPECT_EQ(failed["status"], "failed");
    EXPECT_EQ(failed["exit_status"], 1);
    EXPECT_FALSE(failed["message"].get<std::string>().empty());
    EXPECT_NE(run.err, "");
}

TEST_F(JsonOutput, WatchGivesOneEventALine) {
    testsupport::CBackgroundRun watch(VORNCTL_PATH, Arguments({"watch", "--json"}),
                                      m_scratch.Path(), "watch");
    watch.WaitForOutputHolding("\"domestic\"");
    EXPECT_EQ(watch.Stop(SIGTERM), 0) << watch.Err();
    const std::vector<json> events = ParseLines(watch.Out());
    // Exactly two events, campus then domestic: the watch is stopped right after the domestic one.
    ASSERT_EQ(events.size(), 2U) << watch.Out();
    EXPECT_EQ(events[0]["level"], "campus");
    EXPECT_EQ(events[1]["level"], "domestic");
    for (const json& event : events) {
        EXPECT_EQ(event["kind"], "reach");
        EXPECT_EQ(event["result"], nullptr);
        // In a reach event the message repeats the level and result is null.
        EXPECT_EQ(event["message"], event["level"]);
        // time is UTC to the second, with a T between date and time and a trailing Z.
        EXPECT_TRUE(std::regex_match(event["time"].get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
            << event;
    }
}

TEST_F(JsonOutput, KeepGivesTheConnectAndTheStopAsEvents) {
    testsupport::CBackgroundRun keep(VORNCTL_PATH,
                                     Arguments({"keep", "-u", "bob", "-p", "Bob-pass-1", "--json"}),
                                     m_scratch.Path(), "keep");
    keep.WaitForOutputHolding("\"domestic\"");
    EXPECT_EQ(keep.Stop(SIGTERM), 0) << keep.Err();
    const std::vector<json> events = ParseLines(keep.Out());
    // At least three events: the connect, a domestic reach, and the stop.
    ASSERT_GE(events.size(), 3U) << keep.Out();
    EXPECT_EQ(events.front()["kind"], "connect");
    EXPECT_EQ(events.front()["result"], "ok");
    EXPECT_EQ(events.front()["connection"]["user"], "bob");
    EXPECT_EQ(events.back()["kind"], "stopped");
    EXPECT_EQ(events.back()["result"], "disconnected");
    const auto reach = std::find_if(events.begin(), events.end(), [](const json& event) {
        return event["kind"] == "reach" && event["level"] == "domestic";
    });
    EXPECT_NE(reach, events.end()) << keep.Out();
}

// A server that puts control characters, quotes, backslashes and bytes that are not GBK
// into its texts: the output stays valid JSON and the texts arrive as they were sent.
TEST(HostileServerJson, KeepsEveryTextAString) {
    const gatewayd::Credentials credentials = gatewayd::IssueCredentials({"127.0.0.1"});
    // The user name mixes a quote, a backslash, control bytes, a terminal colour sequence, DEL, a
    // GBK pair and a lone 0xFF.
    const std::string user = "a\"b\\c\x01\x07\x1b[31m\x7f\xD5\xC5\xFF";
    // One scripted reply whose fields carry a terminal title sequence, backspaces, a form feed and
    // a literal backslash-u escape.
    testsupport::CTlsTestServer server(
        credentials.serverCertificatePem, credentials.serverKeyPem,
        {testsupport::ConnectionScript::Answer(
            "HTTP/1.0 200 OK\r\n\r\nVORNCLIENT_START SUCCESS=YES USERNAME=" + user +
            " FIXRATE=YES FR_DESC_CN=\x1b]0;owned\x07 FR_TIME=\x08\x08 SCOPE=domestic DEFICIT=NO "
            "CONNECTIONS=1\x0c BALANCE=\\u0022 IP=127.0.0.1 MESSAGE=m VORNCLIENT_END")});
    const CTempFolder folder;
    folder.Write("ca.cer", credentials.caCertificatePem);
    const ProgramRun run = testsupport::RunProgram(
        VORNCTL_PATH,
        {"--workdir", folder.Path().string(), "--gateway",
         "127.0.0.1:" + std::to_string(server.Port()), "connect", "-u", "x", "-p", "y", "--json"},
        "", folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> lines = ParseLines(run.out);
    ASSERT_EQ(lines.size(), 1U) << run.out;
    const json& status = lines[0];
    // The GBK pair arrives as its character, and 0xFF, which is not valid GBK, arrives as U+FFFD.
    EXPECT_EQ(status["user"], "a\"b\\c\x01\x07\x1b[31m\x7f张" + kFffd);
    EXPECT_EQ(status["package"], "\x1b]0;owned\x07");
    EXPECT_EQ(status["time_used"], "\b\b");
    EXPECT_EQ(status["connections"], "1\f");
    EXPECT_EQ(status["balance"], "\\u0022");
    // Nothing raw for a terminal to act on.
    EXPECT_EQ(run.out.find_first_of("\x01\x07\x08\x0c\x1b\x7f"), std::string::npos) << run.out;
}

TEST(AnnouncementsJson, ListsTitleUrlAndBodyOfHostileDocuments) {
    // The site serves announcements over HTTP on site.Port(), which the config names as HttpPort.
    const testsupport::CGatewaydSite site;
    site.PublishAnnouncements(platform::GbkFromLiteral(
        "<?xml version=\"1.0\" encoding=\"GBK\"?><message-list>"
        "<message><title>校园网公告</title><body>正文</body><url>http://gw/1</url></message>"
        "</message-list>"));
    const CTempFolder folder;
    // No ca.cer and no heartbeat entries: announcements only needs the Server element.
    folder.Write("config.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>"
                               "<Server Host=\"127.0.0.1\" HttpPort=\"" +
                                   std::to_string(site.Port()) + "\"/></VORNClientConfig>\n");
    const std::vector<std::string> arguments = {"--workdir", folder.Path().string(),
                                                "announcements", "--json"};
    const ProgramRun run = testsupport::RunProgram(VORNCTL_PATH, arguments, "", folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(json::parse(run.out),
              json::parse(R"({"announcements":[{"title":"校园网公告","url":"http://gw/1",)"
                          R"("body":"正文"}]})"));

    // The second document has no XML declaration and holds a raw ESC, a quote, a backslash, a tab,
    // 0xFF, and a CRLF inside the url.
    site.PublishAnnouncements("<message-list><message><title>\x1b[2J\"\\\x01red\tfake\xFF"
                              "</title><url>http://gw/\r\nx</url></message></message-list>");
    const ProgramRun hostile = testsupport::RunProgram(VORNCTL_PATH, arguments, "", folder.Path());
    ASSERT_EQ(hostile.exitCode, 0) << hostile.err;
    json parsed;
    ASSERT_NO_THROW(parsed = json::parse(hostile.out)) << hostile.out;
    // The document's parser takes the byte that is not GBK for '?' already.
    EXPECT_EQ(
        parsed["announcements"][0]["title"].get<std::string>().rfind("\x1b[2J\"\\\x01red\tfake", 0),
        0U);
    // The CR is gone because XML end-of-line handling turns CRLF into LF.
    EXPECT_EQ(parsed["announcements"][0]["url"], "http://gw/\nx");
}

} // namespace
