#include "tests/support/GatewayNetwork.h"

namespace testsupport {

CGatewayNetwork::CGatewayNetwork() : m_client("client"), m_gateway("gateway") {
    m_client.Ip({"link", "set", "lo", "up"});
    m_gateway.Ip({"link", "set", "lo", "up"});
}

bool CGatewayNetwork::AddLink(const std::string& gatewayAddress, const std::string& clientAddress,
                              const std::string& gatewayMac, GatewayLink& link) const {
    link.clientInterface = CNetworkNamespace::UniqueInterfaceName("vc");
    link.gatewayInterface = CNetworkNamespace::UniqueInterfaceName("vb");
    link.gatewayPort = CNetworkNamespace::UniqueInterfaceName("vg");
    link.clientAddress = clientAddress;
    link.gatewayAddress = gatewayAddress;
    link.gatewayMac = gatewayMac;
    return m_gateway.Ip({"link", "add", link.gatewayInterface, "type", "bridge"}) &&
           m_gateway.Ip({"link", "set", link.gatewayInterface, "address", gatewayMac}) &&
           m_gateway.Ip({"addr", "add", gatewayAddress + "/24", "dev", link.gatewayInterface}) &&
           m_gateway.Ip({"link", "set", link.gatewayInterface, "up"}) &&
           m_client.Ip({"link", "add", link.clientInterface, "type", "veth", "peer", "name",
                        link.gatewayPort, "netns", m_gateway.Name()}) &&
           m_gateway.Ip({"link", "set", link.gatewayPort, "master", link.gatewayInterface}) &&
           m_gateway.Ip({"link", "set", link.gatewayPort, "up"}) &&
           m_client.Ip({"addr", "add", clientAddress + "/24", "dev", link.clientInterface}) &&
           m_client.Ip({"link", "set", link.clientInterface, "up"});
}

std::string CGatewayNetwork::Join(const GatewayLink& link, const CNetworkNamespace& host,
                                  const std::string& mac) const {
    const std::string name = CNetworkNamespace::UniqueInterfaceName("vh");
    const std::string port = CNetworkNamespace::UniqueInterfaceName("vp");
    const bool joined = host.Ip({"link", "add", name, "type", "veth", "peer", "name", port, "netns",
                                 m_gateway.Name()}) &&
                        host.Ip({"link", "set", name, "address", mac}) &&
                        m_gateway.Ip({"link", "set", port, "master", link.gatewayInterface}) &&
                        m_gateway.Ip({"link", "set", port, "up"}) &&
                        host.Ip({"link", "set", name, "up"});
    return joined ? name : std::string();
}

std::string CGatewayNetwork::ClientMac(const std::string& interfaceName) const {
    std::string out;
    m_client.Ip({"-o", "link", "show", "dev", interfaceName}, out);
    const std::string marker = "link/ether ";
    const std::size_t at = out.find(marker);
    return at == std::string::npos ? std::string() : out.substr(at + marker.size(), 17);
}

bool CGatewayNetwork::AddDefaultRoute(const std::string& gateway, int metric) const {
    return m_client.Ip(
        {"route", "add", "default", "via", gateway, "metric", std::to_string(metric)});
}

std::string CGatewayNetwork::ClientNeighbour(const std::string& address) const {
    std::string out;
    m_client.Ip({"neigh", "show", "to", address}, out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

} // namespace testsupport
