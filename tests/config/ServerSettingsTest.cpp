/*
 * Checks how the Server element of the client document is read and then used. Parameterised rows
 * wrap a Server element in the root, read it through CVORNXMLConfig::GetServerSettings, and expect
 * each attribute that breaks its rule to come back empty while the others are kept. ParsePort is
 * checked against a table of texts. ChooseServer is checked to take each named field over the
 * build's gateway on its own. The installed document, opened through the sealed store, is checked
 * for its server fields, switches, empty account list, heartbeat entries and ASCII bytes.
 */
#include "config/ServerSettings.h"

#include "config/VORNXMLSecureConfig.h"
#include "gateway/GatewayServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/fakes/FixedMachineIdentity.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace {

using config::ServerSettings;

// One row of the Server table: name labels the generated test, inner goes inside the root element,
// and expected holds the settings that must result.
struct ServerCase {
    const char* name;
    std::string inner;
    ServerSettings expected;
};

// Lets gtest print a row by its name instead of dumping its bytes on failure.
void PrintTo(const ServerCase& serverCase, std::ostream* out) {
    *out << serverCase.name;
}

class ServerElement : public testing::TestWithParam<ServerCase> {};

// Fields are compared one by one, so each dropped field shows up as its own failure line.
TEST_P(ServerElement, GivesTheUsableFieldsOnly) {
    config::CVORNXMLConfig store;
    // The wrapping puts a Server element in inner directly under the root, which the
    // only_under_root row relies on.
    ASSERT_TRUE(store.LoadXml("<VORNClientConfig>" + GetParam().inner + "</VORNClientConfig>"));
    const ServerSettings settings = store.GetServerSettings();
    const ServerSettings& expected = GetParam().expected;
    EXPECT_EQ(settings.host, expected.host);
    EXPECT_EQ(settings.tlsPort, expected.tlsPort);
    EXPECT_EQ(settings.httpPort, expected.httpPort);
    EXPECT_EQ(settings.cardHost, expected.cardHost);
    EXPECT_EQ(settings.supportMail, expected.supportMail);
    EXPECT_EQ(settings.interfaceName, expected.interfaceName);
}

// Brace-initialises in member order host, tlsPort, httpPort, cardHost, supportMail, interfaceName;
// interfaceName defaults to empty, so most rows pass only five values.
ServerSettings Settings(std::optional<std::string> host, std::optional<std::uint16_t> tlsPort,
                        std::optional<std::uint16_t> httpPort, std::optional<std::string> cardHost,
                        std::optional<std::string> supportMail,
                        std::optional<std::string> interfaceName = std::nullopt) {
    return {std::move(host),         tlsPort, httpPort, std::move(cardHost), std::move(supportMail),
            std::move(interfaceName)};
}

constexpr auto kNone = std::nullopt;

// Test names come from each row's name, so names must be unique and made only of letters, digits
// and underscores. The rows show that an empty Interface becomes empty, while one with a slash and
// a blank is kept. Ports 65535 and 1 are kept, and 65536 and 0 are dropped. A host carrying a
// port, a path, a line feed, a blank, an empty or bad label, or a byte above 0x7F is dropped. So
// is a mail without exactly one at sign, or one with angle brackets.
INSTANTIATE_TEST_SUITE_P(
    Documents, ServerElement,
    testing::Values(
        ServerCase{
            "all_fields",
            R"(<Server Host="gw.campus.example" Port="15428" HttpPort="8080" )"
            R"(CardHost="10.1.2.3" SupportMail="help.desk@campus.example" Interface="wlan0"/>)",
            Settings("gw.campus.example", 15428, 8080, "10.1.2.3", "help.desk@campus.example",
                     "wlan0")},
        // Kept as written: the command refuses it with a reason instead of going out anywhere.
        ServerCase{"interface_not_a_name", R"(<Server Interface="eth0/../x y"/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone, "eth0/../x y")},
        ServerCase{"interface_empty", R"(<Server Interface=""/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"no_element", "<Log/>", Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"no_attributes", "<Server/>", Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"only_under_root", R"(<Log><Server Host="gw.example"/></Log>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"port_limits", R"(<Server Port="65535" HttpPort="1"/>)",
                   Settings(kNone, 65535, 1, kNone, kNone)},
        ServerCase{"ports_out_of_range", R"(<Server Port="65536" HttpPort="0"/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"ports_not_decimal", R"(<Server Port="+80" HttpPort=" 80"/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"ports_empty_or_words", R"(<Server Port="" HttpPort="eighty"/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"hosts_with_port_or_path", R"(<Server Host="gw.example:99" CardHost="a/b"/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"hosts_with_line_feed_or_blank",
                   R"(<Server Host="gw.example&#10;X: 1" CardHost="card example"/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"hosts_empty_or_bad_labels", R"(<Server Host="" CardHost="-card..example"/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"host_not_ascii", "<Server Host=\"\xD5\xC5.example\"/>",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"mail_without_at", R"(<Server SupportMail="support"/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"mail_with_brackets", R"(<Server SupportMail="&lt;s&gt;@qel.example"/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)},
        ServerCase{"mail_with_two_ats", R"(<Server SupportMail="a@b@qel.example"/>)",
                   Settings(kNone, kNone, kNone, kNone, kNone)}),
    [](const testing::TestParamInfo<ServerCase>& info) { return info.param.name; });

// One row of the port table: the text given to ParsePort and the port expected, or empty.
struct PortCase {
    std::string_view text;
    std::optional<std::uint16_t> port;
};

// The rows accept a leading zero in "08080" but refuse "000080", whose value fits, and "00000",
// whose value is zero. Signs, blanks on either side, letters and hex are all refused.
TEST(ParsePort, TakesDecimalDigitsFrom1To65535Only) {
    const PortCase cases[] = {
        {"1", 1},          {"5428", 5428},   {"65535", 65535}, {"08080", 8080},
        {"0", kNone},      {"00000", kNone}, {"65536", kNone}, {"99999", kNone},
        {"000080", kNone}, {"", kNone},      {"+80", kNone},   {"-1", kNone},
        {" 80", kNone},    {"80 ", kNone},   {"8o", kNone},    {"0x50", kNone},
    };
    for (const PortCase& row : cases) {
        // The text is printed in quotes after a failure, so leading or trailing blanks stay
        // visible.
        EXPECT_EQ(config::ParsePort(row.text), row.port) << '"' << row.text << '"';
    }
}

// The host is compared with DefaultGatewayServer, but the ports are compared with the two default
// port constants.
TEST(ChooseServer, TakesEachNamedFieldOverTheBuildsServer) {
    const gateway::GatewayServer build = gateway::DefaultGatewayServer();
    // Empty settings name nothing, so every field falls back.
    const gateway::GatewayServer unnamed = config::ChooseServer(ServerSettings{});
    EXPECT_EQ(unnamed.host, build.host);
    EXPECT_EQ(unnamed.tlsPort, gateway::kDefaultTlsPort);
    EXPECT_EQ(unnamed.httpPort, gateway::kDefaultHttpPort);

    // cardHost and supportMail are given here, but only the host and ports are checked.
    const gateway::GatewayServer named = config::ChooseServer(
        Settings("gw.campus.example", 15428, 8080, "card.example", "help@campus.example"));
    EXPECT_EQ(named.host, "gw.campus.example");
    EXPECT_EQ(named.tlsPort, 15428);
    EXPECT_EQ(named.httpPort, 8080);

    // Each field on its own: one named never carries another along.
    const gateway::GatewayServer onlyHttp =
        config::ChooseServer(Settings(kNone, kNone, 8080, kNone, kNone));
    EXPECT_EQ(onlyHttp.host, build.host);
    EXPECT_EQ(onlyHttp.tlsPort, gateway::kDefaultTlsPort);
    EXPECT_EQ(onlyHttp.httpPort, 8080);
    const gateway::GatewayServer onlyHost =
        config::ChooseServer(Settings("127.0.0.1", kNone, kNone, kNone, kNone));
    EXPECT_EQ(onlyHost.host, "127.0.0.1");
    EXPECT_EQ(onlyHost.tlsPort, gateway::kDefaultTlsPort);
    EXPECT_EQ(onlyHost.httpPort, gateway::kDefaultHttpPort);
}

// Copies the installed document into a fresh folder as config.xml, so opening it and the setters
// below never touch the installed file.
TEST(InstalledConfig, OpensAndNamesTheDeployment) {
    testsupport::CTempFolder folder;
    testsupport::WriteBytes(folder / "config.xml", testsupport::ReadBytes(VORN_INSTALLED_CONFIG));
    // The store is built from the folder and this fixed machine identity, and Open must succeed
    // with it for the rest of the test to run.
    const platform::CFixedMachineIdentity machine("3d1219c7c4c5404aaa1f6d2a48adfda4");
    config::CVORNXMLSecureConfig store(folder.Path(), machine);
    ASSERT_TRUE(store.Open());

    const ServerSettings settings = store.GetServerSettings();
    EXPECT_EQ(settings.host, "gateway.qel.example");
    EXPECT_EQ(settings.tlsPort, 5428);
    EXPECT_EQ(settings.httpPort, 80);
    EXPECT_EQ(settings.cardHost, "card.qel.example");
    EXPECT_EQ(settings.supportMail, "support@qel.example");

    // Both switches are there to be set, and there are no accounts yet.
    store.SetConPrompt(false);
    store.SetAutoLogon(true);
    EXPECT_FALSE(store.GetConPrompt());
    EXPECT_TRUE(store.GetAutoLogon());
    std::array<config::UserInfo, 10> users;
    // count starts at 1, so the expected 0 proves that GetUserList wrote it.
    std::size_t count = 1;
    ASSERT_TRUE(store.GetUserList(users, count));
    EXPECT_EQ(count, 0u);

    // Every heartbeat entry is a server, a colon and a decimal port.
    config::HBSText entries[3];
    ASSERT_TRUE(store.GetHBSCam(entries[0]));
    ASSERT_TRUE(store.GetHBSDom(entries[1]));
    ASSERT_TRUE(store.GetHBSInt(entries[2]));
    for (const config::HBSText& entry : entries) {
        const std::string_view text = entry.View();
        // Splits at the first colon: the part before must pass IsUsableHostName and the rest
        // ParsePort, so an entry with a second colon fails the port check.
        const std::size_t colon = text.find(':');
        ASSERT_NE(colon, std::string_view::npos) << text;
        EXPECT_TRUE(config::IsUsableHostName(text.substr(0, colon))) << text;
        EXPECT_TRUE(config::ParsePort(text.substr(colon + 1)).has_value()) << text;
    }

    // The installed document is ASCII, so it reads the same as GBK and as anything else.
    const std::string bytes = testsupport::ReadBytes(VORN_INSTALLED_CONFIG);
    // The cast keeps bytes of 0x80 and above from reading as negative where char is signed, which
    // would otherwise let them pass the < 0x80 test.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

} // namespace
