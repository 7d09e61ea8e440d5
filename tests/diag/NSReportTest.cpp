/*
 * Checks CNSReport against a fixed machine description. FixtureMachine supplies every query's
 * answer, the k-constants hold the exact text of each report section, and WholeFixtureReport joins
 * them in writing order. ReportRun builds each report with a fixed clock and an opener that
 * records paths, so tests compare the whole file, the boxes shown and the opened paths.
 * Parameterised suites vary the proxy access type or make one query fail or return partial data.
 * They expect only that section to be missing and its message among the boxes.
 */
#include "diag/NSReport.h"

#include "tests/support/StandIn.h"
#include "tests/support/TempFolder.h"
#include "tests/support/fakes/FixedNetworkState.h"
#include "tests/support/fakes/ScriptedMessageBox.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <ostream>
#include <thread>

namespace {

using platform::CFixedNetworkState;
using Query = platform::CFixedNetworkState::Query;
using testsupport::CTempFolder;

// Returns the address in network byte order, as inet_pton stores it. Text that cannot be parsed
// fails the expectation and yields 0.
std::uint32_t Ipv4(const char* text) {
    in_addr address{};
    EXPECT_EQ(inet_pton(AF_INET, text, &address), 1) << text;
    return address.s_addr;
}

// Only the first bytes.size() bytes are set, and length records that count; the report prints
// exactly length bytes.
platform::HardwareAddress Mac(std::initializer_list<std::uint8_t> bytes) {
    platform::HardwareAddress address;
    std::copy(bytes.begin(), bytes.end(), address.bytes.begin());
    address.length = bytes.size();
    return address;
}

// A small machine: an Ethernet adapter by DHCP on a 10 Gbit/s link, a tunnel without a
// hardware address whose type the table does not know, and a wireless adapter whose record
// cannot be read.
CFixedNetworkState FixtureMachine() {
    CFixedNetworkState machine;
    machine.common = {"lab-pc", "campus.example", {"10.0.0.53", "10.0.0.54"}};
    // The fields after the index are printed in the order kInterfaces shows them. The boolean
    // chooses between the DHCP line with its server and the static line.
    machine.adapters = {
        {2, "eth0", "e1000e", Mac({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), "10.1.2.3",
         "255.255.255.0", "10.1.2.1", true, "10.1.2.254"},
        {5, "tun0", "tun", {}, "10.8.0.2", "255.255.255.255", "", false, ""},
        {7, "wlan0", "iwlwifi", Mac({0x02, 0, 0, 0, 0, 0x07}), "", "", "", false, ""},
    };
    // Only adapters whose index has an entry in machine.interfaces get the number, type, MTU, rate
    // and statistics lines. wlan0's index 7 has none, which raises kRecordWarning.
    platform::InterfaceRecord ethernet;
    ethernet.index = 2;
    // Type 6 gets the label kInterfaces shows, while the tunnel's type 243 has no label and its
    // type value is left empty.
    ethernet.type = 6;
    ethernet.mtu = 1500;
    // Written in full with a bps suffix and no scaling.
    ethernet.speed = 10000000000ULL;
    // The five counters match the five statistics rows in order. The sent side's missing third
    // counter becomes an empty cell, whereas a 0 is printed as 0.
    ethernet.received = {5000000000ULL, 900, 100, 3, 1};
    ethernet.sent = {200000, 800, std::nullopt, 0, 2};
    // Printed on the unknown-protocol row; the tunnel leaves it unset, so that row ends after its
    // label.
    ethernet.unknownProtocols = 4;
    platform::InterfaceRecord tunnel;
    tunnel.index = 5;
    tunnel.type = 243;
    tunnel.mtu = 1420;
    tunnel.received = {10, 1, 0, 0, 0};
    tunnel.sent = {20, 2, std::nullopt, 0, 0};
    machine.interfaces = {{2, ethernet}, {5, tunnel}};
    // Types 3 and 4 print two different labels. The entry with no hardware address prints only its
    // IP and a fixed marker.
    machine.arp = {
        {Ipv4("10.1.2.1"), Mac({0x00, 0x0C, 0x29, 0xAB, 0xCD, 0xEF}), 3},
        {Ipv4("10.1.2.9"), {}, 2},
        {Ipv4("10.1.2.10"), Mac({0x00, 0x0C, 0x29, 0x00, 0x00, 0x10}), 4},
    };
    // Listed in this order and independently of the adapters, so lo appears even though no adapter
    // has it.
    machine.interfaceList = {{1, "lo"}, {2, "e1000e"}, {5, "tun"}, {7, "iwlwifi"}};
    // A destination and mask of 0 print as the default-route label with empty columns. A zero next
    // hop prints as 0.0.0.0. Protocol 0 ends the row after the route type, and the last route's
    // text next hop replaces its numeric zero.
    machine.routes = {
        {0, 0, Ipv4("10.1.2.1"), 2, 4, 3},
        {Ipv4("10.1.2.0"), Ipv4("255.255.255.0"), 0, 2, 3, 2},
        {Ipv4("10.8.0.0"), Ipv4("255.255.0.0"), Ipv4("10.8.0.1"), 5, 4, 0},
        {Ipv4("10.4.0.0"), Ipv4("255.255.0.0"), 0, 2, 4, 10006, "fe80::1"},
    };
    // States 2 and 5 print as LISTEN and ESTABLISHED, and address 0 prints as 0.0.0.0.
    machine.tcp = {
        {{0, 22}, {0, 0}, 2},
        {{Ipv4("10.1.2.3"), 51000}, {Ipv4("255.255.255.255"), 65535}, 5},
    };
    // UDP sockets give only a local endpoint; the remote column is printed as *:*.
    machine.udp = {{0, 68}, {Ipv4("127.0.0.1"), 323}};
    return machine;
}

// Time fields are written without zero padding, so FixedTime's minute 5 and second 3 appear as 5
// and 3.
constexpr std::string_view kTitleAndTime = "//////////////////////////////////////////////\n"
                                           "//  这是由VORNClient生成的网络配置状态报告  //\n"
                                           "//////////////////////////////////////////////\n\n"
                                           "报告时间:\t2008年9月1日 8时5分3秒\n\n";

constexpr std::string_view kCommon = "一、公共配置信息\n"
                                     "主机名:\t\tlab-pc\n"
                                     "域名:\t\tcampus.example\n"
                                     "域名服务器:\n"
                                     "\t\t10.0.0.53\n"
                                     "\t\t10.0.0.54\n"
                                     "\n";

// An adapter with a zero-length hardware address keeps its label and tab but no line break, so the
// IP line follows on the same line. The unknown type runs into the MTU line in the same way, while
// the missing speed and unknown-protocol count end in an empty value. wlan0's block stops after
// its static line.
constexpr std::string_view kInterfaces = "二、接口配置\n"
                                         "\t接口1\n"
                                         "\t\t标识: \teth0\n"
                                         "\t\t描述: \te1000e\n"
                                         "\t\tMAC地址: \t00-1A-2B-3C-4D-5E\n"
                                         "\t\tIP地址: \t10.1.2.3\n"
                                         "\t\t子网掩码: \t255.255.255.0\n"
                                         "\t\t网关Gateway: \t10.1.2.1\n"
                                         "\t\t动态分配IP地址\n"
                                         "\t\tDHCP服务器: \t10.1.2.254\n"
                                         "\t\t接口号:\t2\n"
                                         "\t\t接口类型:\t以太网\n"
                                         "\t\tMTU:\t1500\n"
                                         "\t\t传输速率:\t10000000000bps\n"
                                         "\t\t传输统计:\n"
                                         "\t\t================================\n"
                                         "\t\t\t\t收到\t\t发出\n"
                                         "\t\t字节\t\t5000000000\t\t200000\n"
                                         "\t\t单播分组\t900\t\t800\n"
                                         "\t\t非单播分组\t100\t\t\n"
                                         "\t\t丢弃\t\t3\t\t0\n"
                                         "\t\t出错\t\t1\t\t2\n"
                                         "\t\t未知协议\t4\n"
                                         "\t\t================================\n"
                                         "\t接口2\n"
                                         "\t\t标识: \ttun0\n"
                                         "\t\t描述: \ttun\n"
                                         "\t\tMAC地址: \t\t\tIP地址: \t10.8.0.2\n"
                                         "\t\t子网掩码: \t255.255.255.255\n"
                                         "\t\t网关Gateway: \t\n"
                                         "\t\t静态IP地址\n"
                                         "\t\t接口号:\t5\n"
                                         "\t\t接口类型:\t\t\tMTU:\t1420\n"
                                         "\t\t传输速率:\t\n"
                                         "\t\t传输统计:\n"
                                         "\t\t================================\n"
                                         "\t\t\t\t收到\t\t发出\n"
                                         "\t\t字节\t\t10\t\t20\n"
                                         "\t\t单播分组\t1\t\t2\n"
                                         "\t\t非单播分组\t0\t\t\n"
                                         "\t\t丢弃\t\t0\t\t0\n"
                                         "\t\t出错\t\t0\t\t0\n"
                                         "\t\t未知协议\t\n"
                                         "\t\t================================\n"
                                         "\t接口3\n"
                                         "\t\t标识: \twlan0\n"
                                         "\t\t描述: \tiwlwifi\n"
                                         "\t\tMAC地址: \t02-00-00-00-00-07\n"
                                         "\t\tIP地址: \t\n"
                                         "\t\t子网掩码: \t\n"
                                         "\t\t网关Gateway: \t\n"
                                         "\t\t静态IP地址\n"
                                         "\n";

constexpr std::string_view kArp = "三、ARP表\n"
                                  "\tIP地址:MAC地址:类型\n"
                                  "\t10.1.2.1:00-0C-29-AB-CD-EF:动态\n"
                                  "\t10.1.2.9:无效\n"
                                  "\t10.1.2.10:00-0C-29-00-00-10:静态\n"
                                  "\n";

// This section ends with two newlines, not one like the others.
constexpr std::string_view kInterfaceList = "四、接口列表\n"
                                            "\t接口标识\t接口名\n"
                                            "\t1\tlo\n"
                                            "\t2\te1000e\n"
                                            "\t5\ttun\n"
                                            "\t7\tiwlwifi\n"
                                            "\n\n";

constexpr std::string_view kRoutes =
    "五、路由表\n"
    "\t目标地址\t子网掩码\t下一跳\t\t转发接口\t路由类型\t路由协议\n"
    "\t缺省路由\t\t\t10.1.2.1\t2\t间接路由\t网管静态路由\n"
    "\t10.1.2.0\t255.255.255.0\t0.0.0.0\t2\t直接路由\t本地接口\n"
    "\t10.8.0.0\t255.255.0.0\t10.8.0.1\t5\t间接路由\n"
    "\t10.4.0.0\t255.255.0.0\tfe80::1\t2\t间接路由\t静态路由\n"
    "\n";

constexpr std::string_view kDirectProxy = "六、IE代理设置\n"
                                          "\t没有使用代理\n"
                                          "\n";

constexpr std::string_view kPortHeading = "七、网络端口状态\n"
                                          "\t本地地址\t\t远程地址\t\t状态\n";

constexpr std::string_view kTcpRows =
    "TCP\t0.0.0.0:22              0.0.0.0:0               LISTEN\n"
    "TCP\t10.1.2.3:51000          255.255.255.255:65535   "
    "ESTABLISHED\n";

constexpr std::string_view kUdpRows = "UDP\t0.0.0.0:68              *:*\n"
                                      "UDP\t127.0.0.1:323           *:*\n"
                                      "\n";

// Tests that expect a section to be missing leave its constant out of this list.
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

// The wireless adapter of the fixture machine has no interface record.
constexpr const char* kRecordWarning =
    "Fail to Report Interfaces: the fixture machine has no interface 7";

// The sections in the order the report writes them.
std::string WholeFixtureReport() {
    return Joined({kTitleAndTime, kCommon, kInterfaces, kArp, kInterfaceList, kRoutes, kDirectProxy,
                   kPortHeading, kTcpRows, kUdpRows});
}

platform::LocalTime FixedTime() {
    return {2008, 9, 1, 8, 5, 3};
}

// A report of a machine into a fresh folder, with the opened reports and shown boxes
// recorded.
struct ReportRun {
    CTempFolder folder;
    platform::CScriptedMessageBox messageBox;
    std::vector<std::filesystem::path> opened;

    // Each call builds a fresh CNSReport on the same folder, box and opened list. Boxes and opened
    // paths therefore accumulate across runs, while the file holds whatever the last run wrote.
    int Run(const platform::CNetworkState& machine) {
        diag::CNSReport report(
            machine, messageBox, folder.Path(),
            [this](const std::filesystem::path& path) { opened.push_back(path); }, FixedTime);
        return report.Report();
    }

    std::string File() const { return testsupport::ReadBytes(folder / "nsr.txt"); }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& shown : messageBox.ShownBoxes()) {
            // Every box the report shows is expected to be an information box.
            EXPECT_EQ(shown.kind, platform::CScriptedMessageBox::Kind::Inform);
            texts.push_back(shown.text);
        }
        return texts;
    }
};

TEST(NSReport, WritesTheFixtureMachineExactlyAndOpensIt) {
    ReportRun run;
    ASSERT_EQ(run.Run(FixtureMachine()), 0);
    EXPECT_EQ(run.File(), WholeFixtureReport());
    // Only wlan0's missing record is reported.
    EXPECT_EQ(run.Messages(), std::vector<std::string>{kRecordWarning});
    ASSERT_EQ(run.opened.size(), 1u);
    EXPECT_EQ(run.opened[0], run.folder / "nsr.txt");
}

TEST(NSReport, ASecondRunReplacesTheFirst) {
    ReportRun run;
    ASSERT_EQ(run.Run(FixtureMachine()), 0);
    // With no adapters, TCP or UDP entries, the interface section shrinks to its heading and a
    // blank line, and the port section to its heading and one newline.
    CFixedNetworkState smaller = FixtureMachine();
    smaller.adapters.clear();
    smaller.tcp.clear();
    smaller.udp.clear();
    ASSERT_EQ(run.Run(smaller), 0);
    EXPECT_EQ(run.File(), Joined({kTitleAndTime, kCommon, "二、接口配置\n\n", kArp, kInterfaceList,
                                  kRoutes, kDirectProxy, kPortHeading, "\n"}));
    // The opener runs once per run.
    EXPECT_EQ(run.opened.size(), 2u);
}

struct ProxyCase {
    platform::ProxySetting setting;
    std::string_view section;
};

// Google Test uses this overload to name a parameter in failure output instead of dumping its
// bytes.
void PrintTo(const ProxyCase& proxy, std::ostream* out) {
    *out << "access type " << proxy.setting.accessType;
}

class NSReportProxy : public testing::TestWithParam<ProxyCase> {};

TEST_P(NSReportProxy, WritesTheAccessTypeItKnows) {
    CFixedNetworkState machine = FixtureMachine();
    machine.proxy = GetParam().setting;
    ReportRun run;
    ASSERT_EQ(run.Run(machine), 0);
    EXPECT_EQ(run.File(), Joined({kTitleAndTime, kCommon, kInterfaces, kArp, kInterfaceList,
                                  kRoutes, GetParam().section, kPortHeading, kTcpRows, kUdpRows}));
}

// Access type 1 writes the no-proxy line, type 3 writes the server and bypass list, and type 2
// writes only the heading and a blank line, ignoring its strings.
INSTANTIATE_TEST_SUITE_P(
    AccessTypes, NSReportProxy,
    testing::Values(ProxyCase{{1, "", ""}, kDirectProxy},
                    ProxyCase{{3, "http=proxy.campus:3128", "localhost,.campus"},
                              "六、IE代理设置\n"
                              "\t使用代理访问\n"
                              "\t代理服务器:\thttp=proxy.campus:3128\n"
                              "\t访问下列地址时不用代理服务器:\tlocalhost,.campus\n"
                              "\n"},
                    ProxyCase{{2, "ignored", "ignored"}, "六、IE代理设置\n\n"}));

struct FailureCase {
    Query query;
    const char* message;
    std::string expected; // the whole file
};

void PrintTo(const FailureCase& failure, std::ostream* out) {
    *out << failure.message;
}

// The boxes of a report whose writer with failure says why, in the writers' order.
std::vector<std::string> Warnings(const FailureCase& failure, std::string_view why) {
    // For example, a failing ArpTable gives kRecordWarning first and then "Fail to Report ARP
    // Table: why", because the interface section that raises kRecordWarning is written earlier.
    const std::string own = std::string(failure.message) + ": " + std::string(why);
    // When the adapters query fails, no interface record is looked up, so kRecordWarning never
    // arises.
    if (failure.query == Query::Adapters) {
        return {own};
    }
    const bool beforeInterfaces = failure.query == Query::CommonConfig;
    return beforeInterfaces ? std::vector<std::string>{own, kRecordWarning}
                            : std::vector<std::string>{kRecordWarning, own};
}

class NSReportFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(NSReportFailure, SaysWhichPartFailedAndWhyAndWritesTheRest) {
    CFixedNetworkState machine = FixtureMachine();
    // Report still returns 0, because a failing query removes only its own section.
    machine.failing.insert(GetParam().query);
    ReportRun run;
    ASSERT_EQ(run.Run(machine), 0);
    EXPECT_EQ(run.Messages(), Warnings(GetParam(), "the fixture machine fails this query"));
    EXPECT_EQ(run.File(), GetParam().expected);
    EXPECT_EQ(run.opened.size(), 1u);
}

TEST_P(NSReportFailure, WritesWhatAPartialQueryReadAndSaysWhatItLeftOut) {
    CFixedNetworkState machine = FixtureMachine();
    // The partial text holds ESC and a newline, which the expected message shows as \x1b and \x0a.
    // The file is still the whole report, so what the query read is kept.
    machine.leftOut[GetParam().query] = "part \x1b[31mleft\nout";
    ReportRun run;
    ASSERT_EQ(run.Run(machine), 0);
    EXPECT_EQ(run.Messages(), Warnings(GetParam(), "part \\x1b[31mleft\\x0aout"));
    EXPECT_EQ(run.File(), WholeFixtureReport());
}

// TcpTable and UdpTable share one message. A failing TCP query also drops the UDP rows and the
// final blank line, while a failing UDP query keeps the TCP rows.
INSTANTIATE_TEST_SUITE_P(
    Writers, NSReportFailure,
    testing::Values(FailureCase{Query::CommonConfig, "Fail to Report Common Configuration",
                                Joined({kTitleAndTime, kInterfaces, kArp, kInterfaceList, kRoutes,
                                        kDirectProxy, kPortHeading, kTcpRows, kUdpRows})},
                    FailureCase{Query::Adapters, "Fail to Report Interfaces",
                                Joined({kTitleAndTime, kCommon, kArp, kInterfaceList, kRoutes,
                                        kDirectProxy, kPortHeading, kTcpRows, kUdpRows})},
                    FailureCase{Query::ArpTable, "Fail to Report ARP Table",
                                Joined({kTitleAndTime, kCommon, kInterfaces, kInterfaceList,
                                        kRoutes, kDirectProxy, kPortHeading, kTcpRows, kUdpRows})},
                    FailureCase{Query::InterfaceList, "Fail to REport Interface list",
                                Joined({kTitleAndTime, kCommon, kInterfaces, kArp, kRoutes,
                                        kDirectProxy, kPortHeading, kTcpRows, kUdpRows})},
                    FailureCase{Query::RouteTable, "Fail to Report Route Table",
                                Joined({kTitleAndTime, kCommon, kInterfaces, kArp, kInterfaceList,
                                        kDirectProxy, kPortHeading, kTcpRows, kUdpRows})},
                    FailureCase{Query::ProxySetting, "Fail to REport Proxy configuration",
                                Joined({kTitleAndTime, kCommon, kInterfaces, kArp, kInterfaceList,
                                        kRoutes, kPortHeading, kTcpRows, kUdpRows})},
                    FailureCase{Query::TcpTable, "Fail to REport netstat -an",
                                Joined({kTitleAndTime, kCommon, kInterfaces, kArp, kInterfaceList,
                                        kRoutes, kDirectProxy, kPortHeading})},
                    FailureCase{Query::UdpTable, "Fail to REport netstat -an",
                                Joined({kTitleAndTime, kCommon, kInterfaces, kArp, kInterfaceList,
                                        kRoutes, kDirectProxy, kPortHeading, kTcpRows})}));

TEST(NSReport, AnInterfaceRecordThatCannotBeReadLeavesOnlyItsRecordOut) {
    CFixedNetworkState machine = FixtureMachine();
    // Every record lookup fails, yet only one box appears for all three adapters; wlan0's separate
    // warning is not added.
    machine.failing.insert(Query::Interface);
    ReportRun run;
    ASSERT_EQ(run.Run(machine), 0);
    const std::string file = run.File();
    EXPECT_EQ(file.find("接口号"), std::string::npos);
    // eth0's block ends at its DHCP line, and the next adapter block starts right after it.
    EXPECT_NE(file.find("\t\tDHCP服务器: \t10.1.2.254\n\t接口2\n"), std::string::npos);
    // The first record that could not be read says why.
    EXPECT_EQ(run.Messages(), std::vector<std::string>{"Fail to Report Interfaces: the fixture "
                                                       "machine fails this query"});
}

TEST(NSReport, AReportFileThatCannotBeOpenedIsSaidAndNotOpened) {
    ReportRun run;
    const CFixedNetworkState machine = FixtureMachine();
    // The folder does not exist, so the file cannot be created; Report returns -1 and the opener
    // is never called.
    diag::CNSReport report(
        machine, run.messageBox, run.folder / "missing-folder",
        [&run](const std::filesystem::path& path) { run.opened.push_back(path); }, FixedTime);
    EXPECT_EQ(report.Report(), -1);
    EXPECT_EQ(run.Messages(), std::vector<std::string>{"Fail to open report file"});
    EXPECT_TRUE(run.opened.empty());
}

TEST(NSReport, TheDesktopOpenerHandsTheReportToXdgOpen) {
    const CTempFolder tools;
    testsupport::WriteStandIn(tools, "xdg-open", "xdg-open.args");
    const testsupport::CPathForTest path(tools.Path().string());
    ReportRun run;
    const CFixedNetworkState machine = FixtureMachine();
    diag::CNSReport report(machine, run.messageBox, run.folder.Path(),
                           diag::CNSReport::TextEditor(run.messageBox), FixedTime);
    ASSERT_EQ(report.Report(), 0);
    // The opener's only argument must be the report path, followed by a newline.
    EXPECT_EQ(testsupport::ReadWhenWritten(tools / "xdg-open.args"),
              (run.folder / "nsr.txt").string() + "\n");
    EXPECT_EQ(run.Messages(), std::vector<std::string>{kRecordWarning});
}

TEST(NSReport, TheDesktopOpenerSaysWhenNoEditorCanBeStarted) {
    const CTempFolder empty;
    const testsupport::CPathForTest path(empty.Path().string());
    ReportRun run;
    const CFixedNetworkState machine = FixtureMachine();
    diag::CNSReport report(machine, run.messageBox, run.folder.Path(),
                           diag::CNSReport::TextEditor(run.messageBox), FixedTime);
    // A failed opener is only reported in a box. Report still returns 0, and the editor message
    // comes after the record warning.
    ASSERT_EQ(report.Report(), 0);
    EXPECT_EQ(run.Messages(),
              (std::vector<std::string>{kRecordWarning,
                                        "Fail to open the report in a text editor: xdg-open is "
                                        "not installed"}));
}

// Both threads share one CNSReport and one message box. Each call must return 0, and the final
// file must equal a single full report.
TEST(NSReport, ReportsOfOneObjectFromTwoThreadsEachWriteTheWholeFile) {
    const CFixedNetworkState machine = FixtureMachine();
    CTempFolder folder;
    platform::CScriptedMessageBox messageBox;
    diag::CNSReport report(machine, messageBox, folder.Path(), {}, FixedTime);
    int first = -1;
    int second = -1;
    std::thread other([&] { first = report.Report(); });
    second = report.Report();
    other.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(testsupport::ReadBytes(folder / "nsr.txt"), WholeFixtureReport());
}

TEST(NSReport, KeepsEveryInterfaceWhateverTheLengthOfItsHardwareAddress) {
    CFixedNetworkState machine = FixtureMachine();
    platform::HardwareAddress infiniBand;
    infiniBand.length = 20;
    // Bytes 0xA0 through 0xB3 make each of the 20 positions visible in the printed address.
    for (std::size_t i = 0; i < infiniBand.length; ++i) {
        infiniBand.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    // Inserted second, so it is printed as interface block 2 and wlan0 moves to block 4, which
    // shows that no adapter is dropped.
    machine.adapters.insert(machine.adapters.begin() + 1,
                            {9, "ib0", "mlx5_core", infiniBand, "", "", "", false, ""});
    machine.arp.push_back({Ipv4("10.1.2.11"), infiniBand, 3});
    ReportRun run;
    ASSERT_EQ(run.Run(machine), 0);
    const std::string file = run.File();
    // All 20 bytes appear, each as two uppercase hex digits joined by hyphens.
    const std::string address = "A0-A1-A2-A3-A4-A5-A6-A7-A8-A9-AA-AB-AC-AD-AE-AF-B0-B1-B2-B3";
    EXPECT_NE(file.find("\t接口2\n\t\t标识: \tib0\n\t\t描述: \tmlx5_core\n\t\tMAC地址: \t" +
                        address + "\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("\t接口4\n\t\t标识: \twlan0\n"), std::string::npos) << file;
    // Type 3 gets the same label as the fixture's first ARP entry, whatever the address length.
    EXPECT_NE(file.find("\t10.1.2.11:" + address + ":动态\n"), std::string::npos) << file;
}

TEST(NSReport, WritesControlCharactersOfTheSystemsTextsEscaped) {
    CFixedNetworkState machine = FixtureMachine();
    // The texts carry ESC, BEL, DEL, CR, newline and tab bytes.
    machine.common = {"lab\x1b]0;owned\x07", "campus\x7f.example", {"10.0.0.53\r\x1b[2J"}};
    machine.adapters[0].name = "e\x1bth0";
    machine.adapters[0].description = "uplink\n\t接口9\x1b[31m";
    machine.interfaceList[1].description = "uplink\n\t99\tfalse row";
    machine.proxy = {3, "http://proxy\x1b[8m:3128", "localhost\n\tfake"};
    ReportRun run;
    ASSERT_EQ(run.Run(machine), 0);
    const std::string file = run.File();
    // No raw control byte may reach the file.
    EXPECT_EQ(file.find('\x1b'), std::string::npos);
    EXPECT_EQ(file.find('\x07'), std::string::npos);
    EXPECT_EQ(file.find('\x7f'), std::string::npos);
    EXPECT_EQ(file.find('\r'), std::string::npos);
    // Each control byte is written as \x followed by two lowercase hex digits, for example newline
    // as \x0a and tab as \x09. The report's own tabs and newlines stay raw.
    for (const char* line :
         {"主机名:\t\tlab\\x1b]0;owned\\x07\n", "域名:\t\tcampus\\x7f.example\n",
          "\t\t10.0.0.53\\x0d\\x1b[2J\n", "\t\t标识: \te\\x1bth0\n",
          "\t\t描述: \tuplink\\x0a\\x09接口9\\x1b[31m\n", "\t2\tuplink\\x0a\\x0999\\x09false row\n",
          "\t代理服务器:\thttp://proxy\\x1b[8m:3128\n",
          "\t访问下列地址时不用代理服务器:\tlocalhost\\x0a\\x09fake\n"}) {
        EXPECT_NE(file.find(line), std::string::npos) << line;
    }
    // Escaped text never starts a line of its own, so the adapter block and list row that the
    // descriptions imitate do not appear.
    EXPECT_EQ(file.find("\n\t接口9"), std::string::npos);
    EXPECT_EQ(file.find("\n\t99\t"), std::string::npos);
}

} // namespace
