#pragma once

#include "cli/JsonObject.h"
#include "gateway/GatewayResult.h"

#include <string_view>

namespace cli {

// The status rows of an open connection as an object with English keys: "status"
// ("connected"), "user", "address", "package" (null without a monthly package),
// "time_used", "range" ("free" or "paid"), "connections", "balance" and "advice". The
// server's texts stay texts.
CJsonObject ConnectedJson(const gateway::GatewayResult& result);

// A connect that failed: "status" "failed", "exit_status" (the command's) and "message",
// the server's text or the reason.
CJsonObject FailedJson(int exitStatus, std::string_view gbkMessage);

// One event of watch or keep: "time" (UTC, "2026-05-04T12:30:00Z"), "kind", "level" (the
// reachability: "none", "campus" or "domestic"), "result" (the outcome, or null for an
// event without one) and "message", the line that the text output shows.
CJsonObject EventJson(std::string_view kind, std::string_view level, const char* result,
                      std::string_view gbkMessage);

} // namespace cli
