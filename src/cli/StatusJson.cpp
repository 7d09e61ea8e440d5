/*
 * Builds the JSON objects that vornctl prints: the rows of an open connection, a failed connect,
 * and a timestamped event of watch or keep. Each function fills a fresh CJsonObject through
 * chained setters. Texts that come from the server or from resources go in through Gbk, and fixed
 * English words go in through Text.
 */
#include "cli/StatusJson.h"

#include "resources/StringTable.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace cli {
namespace {

std::string UtcTimeStamp() {
    using namespace std::chrono;
    // Flooring to whole seconds drops any fraction. Flooring that again to days gives the calendar
    // date, and what is left is the time of day: 45000 s past midnight prints as 12:30:00.
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    // The stamp is 20 characters plus the terminator, so 32 bytes hold it, and snprintf would cut
    // the text rather than overrun the buffer.
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text.data();
}

} // namespace

CJsonObject ConnectedJson(const gateway::GatewayResult& result) {
    CJsonObject json;
    json.Text("status", "connected")
        .Gbk("user", result.m_szResUserName.View())
        .Gbk("address", result.m_szResIP.View());
    // The key is always present: it holds the fixed-rate description only when m_bFixRate is set,
    // and null otherwise.
    if (result.m_bFixRate) {
        json.Gbk("package", result.m_szFixRateDesc.View());
    } else {
        json.Null("package");
    }
    return json.Gbk("time_used", result.m_szFixRateTime.View())
        .Text("range", result.m_bInternational ? "paid" : "free")
        .Gbk("connections", result.m_szConnections.View())
        .Gbk("balance", result.m_szBalance.View())
        .Gbk("advice", resources::LoadResString(resources::IDS_USE_CAMPUS_CARD));
}

CJsonObject FailedJson(int exitStatus, std::string_view gbkMessage) {
    CJsonObject json;
    return json.Text("status", "failed")
        .Number("exit_status", exitStatus)
        .Gbk("message", gbkMessage);
}

CJsonObject EventJson(std::string_view kind, std::string_view level, const char* result,
                      std::string_view gbkMessage) {
    CJsonObject json;
    json.Text("time", UtcTimeStamp()).Text("kind", kind).Text("level", level);
    // A null pointer becomes JSON null rather than a text, so that events without an outcome still
    // carry the key.
    if (result == nullptr) {
        json.Null("result");
    } else {
        json.Text("result", result);
    }
    return json.Gbk("message", gbkMessage);
}

} // namespace cli
