/*
 * Builds the URL forms of the server's address from its host and ports; any host that contains a
 * colon is taken as IPv6 and bracketed.
 */
#include "gateway/GatewayServer.h"

namespace gateway {

std::string GatewayServer::UrlHost() const {
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

std::string GatewayServer::TlsAuthority() const {
    return UrlHost() + ":" + std::to_string(tlsPort);
}

std::string GatewayServer::HomePage() const {
    std::string page = "http://" + UrlHost();
    if (httpPort != kDefaultHttpPort) {
        // Two appends: ":" + a temporary makes GCC 12 warn of a false overlap (-Wrestrict).
        page.append(":").append(std::to_string(httpPort));
    }
    return page + "/";
}

std::string GatewayServer::ClientPage() const {
    return "https://" + host + "/vornclient/";
}

GatewayServer DefaultGatewayServer() {
    return GatewayServer{VORN_GATEWAY_HOST};
}

} // namespace gateway
