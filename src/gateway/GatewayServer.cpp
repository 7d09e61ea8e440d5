#include "gateway/GatewayServer.h"

namespace gateway {

std::string GatewayServer::TlsAuthority() const {
    return host + ":" + std::to_string(tlsPort);
}

std::string GatewayServer::HomePage() const {
    std::string page = "http://" + host;
    if (httpPort != kDefaultHttpPort) {
        // Two appends: ":" + a temporary makes GCC 12 warn of a false overlap (-Wrestrict).
        page.append(":").append(std::to_string(httpPort));
    }
    return page + "/";
}

GatewayServer DefaultGatewayServer() {
    return GatewayServer{VORN_GATEWAY_HOST};
}

} // namespace gateway
