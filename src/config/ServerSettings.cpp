/*
 * Lays the settings' server fields over the build's default server, and checks texts read from the
 * settings: ports as decimal numbers, host names label by label, and mail addresses as a local
 * part and a host. Each check answers an empty value or false rather than throwing.
 */
#include "config/ServerSettings.h"

#include <algorithm>
#include <cctype>

namespace config {
namespace {

constexpr std::size_t kMaxHostLength = 253;
constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxPortDigits = 5;
constexpr std::string_view kMailSpecials = "\"(),:;<>@[\\]";

// A label is 1 to 63 letters, digits or hyphens, neither starting nor ending with a hyphen: "a-b"
// passes, while "-ab" and "" fail.
bool IsUsableLabel(std::string_view label) {
    return !label.empty() && label.size() <= kMaxLabelLength && label.front() != '-' &&
           label.back() != '-' && std::all_of(label.begin(), label.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
           });
}

} // namespace

gateway::GatewayServer ChooseServer(const ServerSettings& settings) {
    gateway::GatewayServer server = gateway::DefaultGatewayServer();
    // Each field the settings leave empty keeps the default, so a settings host with no ports
    // changes only the host.
    server.host = settings.host.value_or(server.host);
    server.tlsPort = settings.tlsPort.value_or(server.tlsPort);
    server.httpPort = settings.httpPort.value_or(server.httpPort);
    return server;
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    // Five digits at most keep the sum well within unsigned int: "99999" is read and then refused
    // by the range check, as "0" is.
    if (text.empty() || text.size() > kMaxPortDigits) {
        return std::nullopt;
    }
    unsigned int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        port = port * 10 + static_cast<unsigned int>(c - '0');
    }
    if (port == 0 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(port);
}

bool IsUsableHostName(std::string_view text) {
    if (text.empty() || text.size() > kMaxHostLength) {
        return false;
    }
    // The text is split at each dot. When no dot is left, dot - start wraps, but substr clamps the
    // count to the rest of the text. An empty label, as in "a..b" or after a trailing dot, fails.
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        if (!IsUsableLabel(text.substr(start, dot - start))) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

bool IsUsableMailAddress(std::string_view text) {
    const std::size_t at = text.find('@');
    // The local part must not be empty, so "@host" fails, as does text without '@'. All that
    // follows the first '@' is the host, so a second '@' fails the host check.
    if (at == 0 || at == std::string_view::npos) {
        return false;
    }
    const std::string_view local = text.substr(0, at);
    const bool localUsable = std::all_of(local.begin(), local.end(), [](char c) {
        const auto value = static_cast<unsigned char>(c);
        // Only printable ASCII passes: spaces, control bytes, DEL, bytes above 0x7F and the mail
        // specials are refused.
        return value > 0x20 && value < 0x7F && kMailSpecials.find(c) == std::string_view::npos;
    });
    return localUsable && IsUsableHostName(text.substr(at + 1));
}

} // namespace config
