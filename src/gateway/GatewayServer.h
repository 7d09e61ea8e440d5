#pragma once

#include <cstdint>
#include <string>

namespace gateway {

inline constexpr std::uint16_t kDefaultTlsPort = 5428;
inline constexpr std::uint16_t kDefaultHttpPort = 80;

// Where the gateway server is: the one host that serves the gateway operations over TLS,
// the two documents over plain HTTP and the operator's web pages. Every request, link and
// connection target of the client takes the host and ports from here.
struct GatewayServer {
    std::string host; // a host name, or a numeric address (an IPv6 one without brackets)
    std::uint16_t tlsPort = kDefaultTlsPort;
    std::uint16_t httpPort = kDefaultHttpPort;

    // The host as a URL or a Host header writes it: an IPv6 address in brackets.
    [[nodiscard]] std::string UrlHost() const;

    // "host:port" of the TLS endpoint, as a connection target and in the request URL.
    [[nodiscard]] std::string TlsAuthority() const;

    // The site's home page over http, with the port only when it is not the default.
    [[nodiscard]] std::string HomePage() const;

    // The site's page of this client (its manual and downloads), over https.
    [[nodiscard]] std::string ClientPage() const;
};

// The server that this build was configured for, on the default ports.
GatewayServer DefaultGatewayServer();

} // namespace gateway
