/*
 * Builds the network report in memory and writes it to one file. Report runs the nine writers in a
 * fixed order; each appends its section to a shared string and names in why what its query could
 * not read. Only then is the whole string written with a single write. The writers take every fact
 * from the network state object, pass the system's own texts through Shown, and turn counters,
 * addresses and endpoints into text with the helpers at the top. TextEditor supplies the opener
 * that Report calls after the file is closed and the lock released.
 */
#include "diag/NSReport.h"

#include "diag/ReportTables.h"
#include "platform/nettables/Ipv4.h"
#include "platform/system/BinaryFile.h"
#include "platform/system/Launch.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/VisibleText.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

namespace diag {
namespace {

constexpr std::size_t kEndpointWidth = 24;

// Appends the parts one after the other.
void Append(std::string& file, std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
        file += part;
    }
}

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

// A counter the system keeps, or nothing.
std::string Counter(const std::optional<std::uint64_t>& value) {
    // An unknown counter becomes an empty cell, so its label and the tabs around it are still
    // written.
    return value ? Number(*value) : std::string();
}

// A text of the system's: a name with ESC or an alias with a line feed must neither drive
// the terminal that shows the report nor start a row of its own.
std::string Shown(std::string_view systemText) {
    return platform::Visible(systemText);
}

// "00-1A-2B-3C-4D-5E" followed by last; nothing at all for an address of no bytes.
std::string HardwareText(const platform::HardwareAddress& address, std::string_view last) {
    std::string text;
    // Bounded by both the stated length and the array size, so a length larger than the array
    // cannot read past it. A length of 0 writes nothing, not even last.
    for (std::size_t i = 0; i < address.length && i < address.bytes.size(); ++i) {
        std::array<char, 4> hex{};
        // Two upper-case hex digits for each byte; the 4-byte buffer leaves room for the
        // terminating zero.
        std::snprintf(hex.data(), hex.size(), "%.2X", address.bytes[i]);
        // Every byte but the last is followed by "-", the last by last. Six bytes give five dashes
        // and then last.
        Append(text, {hex.data(), i + 1 < address.length ? std::string_view("-") : last});
    }
    return text;
}

std::string EndpointText(const platform::Endpoint& endpoint) {
    std::string text = platform::Ipv4Text(endpoint.address);
    Append(text, {":", Number(endpoint.port)});
    return text;
}

// A text left-aligned and padded with blanks to width.
std::string Padded(std::string text, std::size_t width) {
    // A longer text is kept whole, not cut, so the later columns of that row shift right.
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

void WriteCounters(std::string& file, std::string_view label,
                   const std::optional<std::uint64_t>& in,
                   const std::optional<std::uint64_t>& out) {
    // The received value, two tabs, then the sent value, under the "收到" and "发出" header that
    // WriteInterfaceRecord writes first.
    Append(file, {label, Counter(in), "\t\t", Counter(out), "\n"});
}

// What a writer's message box says: the writer's own text, and why when it is known.
std::string Warning(std::string_view failure, std::string_view why) {
    std::string text(failure);
    if (!why.empty()) {
        // The reason is made visible and converted to GBK before it joins the ASCII failure text
        // in the box.
        Append(text, {": ", platform::Utf8ToGbkForDisplay(platform::Visible(why))});
    }
    return text;
}

} // namespace

CNSReport::CNSReport(const platform::CNetworkState& state, platform::CMessageBox& messageBox,
                     std::filesystem::path folder, OpenReport openReport, Clock clock)
    : m_state(state), m_messageBox(messageBox), m_folder(std::move(folder)),
      m_openReport(std::move(openReport)), m_clock(std::move(clock)) {}

int CNSReport::Report() {
    using Writer = int (CNSReport::*)(std::string&, std::string&);
    // The writers run in this order, which is the order of the report's sections. Each failure
    // text is what the box shows when its writer fails or names a reason.
    static constexpr std::array<std::pair<Writer, const char*>, 9> kWriters = {{
        {&CNSReport::WriteTitle, "Fail to Report Title"},
        {&CNSReport::WriteTime, "Fail to Report System Time"},
        {&CNSReport::WriteCommonConfig, "Fail to Report Common Configuration"},
        {&CNSReport::WriteInterfaces, "Fail to Report Interfaces"},
        {&CNSReport::WriteArpTable, "Fail to Report ARP Table"},
        {&CNSReport::WriteInterfaceList, "Fail to REport Interface list"},
        {&CNSReport::WriteRouteTable, "Fail to Report Route Table"},
        {&CNSReport::WriteProxyConfig, "Fail to REport Proxy configuration"},
        {&CNSReport::WritePortState, "Fail to REport netstat -an"},
    }};
    {
        // Held across opening, building and writing, so two reports on one object never interleave
        // in the same file. It is released before the opener runs, so a slow viewer does not hold
        // up the next report.
        const std::lock_guard<std::mutex> hold(m_lock);
        platform::COutputFile output;
        // The file is opened before anything is gathered, so a folder that cannot be written ends
        // the report before any query is made.
        if (!output.Open(ReportPath())) {
            m_messageBox.Inform("Fail to open report file");
            return -1;
        }
        std::string file;
        for (const auto& [writer, failure] : kWriters) {
            std::string why;
            // A writer answering 0 with a non-empty why still gets a box, for the facts it left
            // out. The report goes on either way, keeping whatever the writer appended.
            if ((this->*writer)(file, why) != 0 || !why.empty()) {
                m_messageBox.Inform(Warning(failure, why));
            }
        }
        // A full disk must not pass for a written report.
        const bool written = output.Write(file);
        // Close is called even when the write failed. A failure of either ends with -1 and no
        // opener call.
        if (!output.Close() || !written) {
            m_messageBox.Inform("Fail to write report file");
            return -1;
        }
    }
    if (m_openReport) {
        // The absolute path is handed over, since the viewer may start in another directory.
        m_openReport(std::filesystem::absolute(ReportPath()));
    }
    return 0;
}

CNSReport::OpenReport CNSReport::TextEditor(platform::CMessageBox& messageBox) {
    // messageBox is captured by reference, so it must outlive the returned opener.
    return [&messageBox](const std::filesystem::path& report) {
        std::string error;
        if (!platform::OpenInDesktopApplication(report, error)) {
            std::string text = "Fail to open the report in a text editor";
            // The reason is added only when it converts to GBK; otherwise the box shows the bare
            // failure text.
            if (const platform::ConvertedText reason = platform::Utf8ToGbk(error); reason.Ok()) {
                Append(text, {": ", reason.text});
            }
            messageBox.Inform(text);
        }
    };
}

int CNSReport::WriteTitle(std::string& file, std::string& /*why*/) {
    file += "//////////////////////////////////////////////\n"
            "//  这是由VORNClient生成的网络配置状态报告  //\n"
            "//////////////////////////////////////////////\n\n";
    return 0;
}

int CNSReport::WriteTime(std::string& file, std::string& /*why*/) {
    // Fields are written without zero padding: 9:05:07 appears as "9时5分7秒".
    const platform::LocalTime now = m_clock();
    Append(file,
           {"报告时间:\t", Number(now.year), "年", Number(now.month), "月", Number(now.day), "日 ",
            Number(now.hour), "时", Number(now.minute), "分", Number(now.second), "秒\n\n"});
    return 0;
}

int CNSReport::WriteCommonConfig(std::string& file, std::string& why) {
    platform::CommonConfig config;
    // On a failed read nothing is appended, not even the heading, and why holds the query's
    // reason.
    if (!m_state.ReadCommonConfig(config, why)) {
        return -1;
    }
    file += "一、公共配置信息\n";
    Append(file, {"主机名:\t\t", Shown(config.hostName), "\n"});
    Append(file, {"域名:\t\t", Shown(config.domainName), "\n"});
    file += "域名服务器:\n";
    for (const std::string& server : config.dnsServers) {
        Append(file, {"\t\t", Shown(server), "\n"});
    }
    file += "\n";
    return 0;
}

int CNSReport::WriteInterfaces(std::string& file, std::string& why) {
    std::vector<platform::AdapterInfo> adapters;
    if (!m_state.ReadAdapters(adapters, why)) {
        return -1;
    }
    file += "二、接口配置\n";
    int number = 0;
    for (const platform::AdapterInfo& adapter : adapters) {
        // Interfaces are numbered from 1 in the order the query returns them.
        Append(file, {"\t接口", Number(++number), "\n"});
        Append(file, {"\t\t标识: \t", Shown(adapter.name), "\n"});
        Append(file, {"\t\t描述: \t", Shown(adapter.description), "\n"});
        Append(file, {"\t\tMAC地址: \t", HardwareText(adapter.hardwareAddress, "\n")});
        Append(file, {"\t\tIP地址: \t", adapter.ipAddress, "\n"});
        Append(file, {"\t\t子网掩码: \t", adapter.ipMask, "\n"});
        Append(file, {"\t\t网关Gateway: \t", adapter.gateway, "\n"});
        if (adapter.dhcpEnabled) {
            file += "\t\t动态分配IP地址\n";
            Append(file, {"\t\tDHCP服务器: \t", adapter.dhcpServer, "\n"});
        } else {
            file += "\t\t静态IP地址\n";
        }
        // A failed record read does not end this writer. The adapter's other lines stay, the
        // record lines are skipped and the writer still answers 0, so the box learns of it only
        // through why.
        WriteInterfaceRecord(adapter.interfaceIndex, file, why);
    }
    file += "\n";
    return 0;
}

void CNSReport::WriteInterfaceRecord(int index, std::string& file, std::string& why) {
    platform::InterfaceRecord record;
    std::string error;
    if (!m_state.ReadInterface(index, record, error)) {
        // Keeps the first reason when several adapters fail, so the box names the earliest one.
        if (why.empty()) {
            why = error;
        }
        return;
    }
    Append(file, {"\t\t接口号:\t", std::to_string(record.index), "\n"});
    // Nothing is appended after the type text, so this line ends with whatever InterfaceTypeText
    // returns.
    Append(file, {"\t\t接口类型:\t", InterfaceTypeText(record.type)});
    Append(file, {"\t\tMTU:\t", Number(record.mtu), "\n"});
    // With no known speed, both the number and the "bps" unit are left out and only the line feed
    // is written.
    Append(file, {"\t\t传输速率:\t", record.speed ? Number(*record.speed) : std::string(),
                  record.speed ? "bps\n" : "\n"});
    file += "\t\t传输统计:\n";
    file += "\t\t================================\n";
    file += "\t\t\t\t收到\t\t发出\n";
    WriteCounters(file, "\t\t字节\t\t", record.received.octets, record.sent.octets);
    WriteCounters(file, "\t\t单播分组\t", record.received.unicastPackets,
                  record.sent.unicastPackets);
    WriteCounters(file, "\t\t非单播分组\t", record.received.nonUnicastPackets,
                  record.sent.nonUnicastPackets);
    WriteCounters(file, "\t\t丢弃\t\t", record.received.discards, record.sent.discards);
    WriteCounters(file, "\t\t出错\t\t", record.received.errors, record.sent.errors);
    Append(file, {"\t\t未知协议\t", Counter(record.unknownProtocols), "\n"});
    file += "\t\t================================\n";
}

int CNSReport::WriteArpTable(std::string& file, std::string& why) {
    std::vector<platform::ArpRow> rows;
    if (!m_state.ReadArpTable(rows, why)) {
        return -1;
    }
    file += "三、ARP表\n";
    file += "\tIP地址:MAC地址:类型\n";
    for (const platform::ArpRow& row : rows) {
        // Each row is address, colon, MAC, colon, type text, with HardwareText supplying the colon
        // after the MAC. For an address of no bytes it supplies nothing, so that colon is absent
        // too.
        Append(file, {"\t", platform::Ipv4Text(row.address), ":",
                      HardwareText(row.hardwareAddress, ":"), ArpTypeText(row.type)});
    }
    file += "\n";
    return 0;
}

int CNSReport::WriteInterfaceList(std::string& file, std::string& why) {
    std::vector<platform::InterfaceRow> rows;
    if (!m_state.ReadInterfaceList(rows, why)) {
        return -1;
    }
    file += "四、接口列表\n";
    file += "\t接口标识\t接口名\n";
    for (const platform::InterfaceRow& row : rows) {
        Append(file, {"\t", std::to_string(row.index), "\t", Shown(row.description), "\n"});
    }
    file += "\n\n";
    return 0;
}

int CNSReport::WriteRouteTable(std::string& file, std::string& why) {
    std::vector<platform::RouteRow> rows;
    if (!m_state.ReadRouteTable(rows, why)) {
        return -1;
    }
    file += "五、路由表\n";
    file += "\t目标地址\t子网掩码\t下一跳\t\t转发接口\t路由类型\t路由协议\n";
    for (const platform::RouteRow& row : rows) {
        // A destination of 0 is written as the default route, and the tabs after it take the place
        // of the mask column.
        if (row.destination == 0) {
            file += "\t缺省路由\t\t";
        } else {
            Append(file,
                   {"\t", platform::Ipv4Text(row.destination), "\t", platform::Ipv4Text(row.mask)});
        }
        Append(file,
               {"\t", row.nextHopText.empty() ? platform::Ipv4Text(row.nextHop) : row.nextHopText,
                "\t", std::to_string(row.interfaceIndex), RouteTypeText(row.type),
                RouteProtocolText(row.protocol), "\n"});
    }
    file += "\n";
    return 0;
}

int CNSReport::WriteProxyConfig(std::string& file, std::string& why) {
    platform::ProxySetting setting;
    if (!m_state.ReadProxySetting(setting, why)) {
        return -1;
    }
    file += "六、IE代理设置\n";
    // An access type that is neither direct nor proxy writes only the heading and the blank line.
    if (setting.accessType == platform::ProxySetting::kDirect) {
        file += "\t没有使用代理\n";
    } else if (setting.accessType == platform::ProxySetting::kProxy) {
        file += "\t使用代理访问\n";
        Append(file, {"\t代理服务器:\t", Shown(setting.proxy), "\n"});
        Append(file, {"\t访问下列地址时不用代理服务器:\t", Shown(setting.bypass), "\n"});
    }
    file += "\n";
    return 0;
}

int CNSReport::WritePortState(std::string& file, std::string& why) {
    // The heading is written before the TCP query, so a failed query leaves the section heading in
    // the file with no rows.
    file += "七、网络端口状态\n";
    file += "\t本地地址\t\t远程地址\t\t状态\n";
    std::vector<platform::TcpRow> tcp;
    if (!m_state.ReadTcpTable(tcp, why)) {
        return -1;
    }
    for (const platform::TcpRow& row : tcp) {
        Append(file, {"TCP\t", Padded(EndpointText(row.local), kEndpointWidth),
                      Padded(EndpointText(row.remote), kEndpointWidth), TcpStateText(row.state)});
    }
    std::vector<platform::Endpoint> udp;
    std::string udpWhy;
    // The UDP reason goes to its own string so that a partial TCP reason is not lost. On UDP
    // failure it replaces why, and the TCP rows already appended stay.
    if (!m_state.ReadUdpTable(udp, udpWhy)) {
        why = udpWhy;
        return -1;
    }
    // After success, why keeps the TCP reason when there is one, else any partial UDP reason.
    if (why.empty()) {
        why = udpWhy;
    }
    for (const platform::Endpoint& endpoint : udp) {
        // UDP rows have no remote end, so the remote column is the fixed "*:*".
        Append(file, {"UDP\t", Padded(EndpointText(endpoint), kEndpointWidth), "*:*\n"});
    }
    file += "\n";
    return 0;
}

} // namespace diag
