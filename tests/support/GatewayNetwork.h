#pragma once

#include "tests/support/NetworkNamespace.h"

#include <string>

namespace testsupport {

// One link of a CGatewayNetwork: a bridge in the gateway namespace (the gateway's end, so
// that other hosts can join the link) and a veth pair from the client to it.
struct GatewayLink {
    std::string clientInterface;
    std::string gatewayInterface; // the bridge: its hardware address is the gateway's
    std::string gatewayPort;      // the client's veth peer, a port of the bridge
    std::string clientAddress;    // dotted
    std::string gatewayAddress;   // dotted
    std::string gatewayMac;       // aa:bb:cc:dd:ee:ff
};

// A client namespace and a gateway namespace of the test's own, joined by veth links;
// nothing reaches the machine's own network. Both go, with their links, when the object
// goes, whatever the test's outcome. Needs root (CNetworkNamespace::CanCreate).
class CGatewayNetwork {
public:
    CGatewayNetwork();

    const CNetworkNamespace& Client() const { return m_client; }
    const CNetworkNamespace& Gateway() const { return m_gateway; }

    // Joins the namespaces by a new link in a /24: the gateway's end holds gatewayAddress
    // and the hardware address gatewayMac, the client's end clientAddress.
    bool AddLink(const std::string& gatewayAddress, const std::string& clientAddress,
                 const std::string& gatewayMac, GatewayLink& link) const;

    // Joins namespace to the link as another host: a veth pair from a new interface there
    // (with hardware address mac, up, without an address) to a port of the link's bridge.
    // Answers the new interface's name, or an empty text when it failed.
    std::string Join(const GatewayLink& link, const CNetworkNamespace& host,
                     const std::string& mac) const;

    // The hardware address of an interface of the client ("aa:bb:..."), or an empty text.
    std::string ClientMac(const std::string& interfaceName) const;

    // A default route of the client through gateway with the given metric.
    bool AddDefaultRoute(const std::string& gateway, int metric) const;

    // The client's neighbour entry for address as ip prints it ("ADDR dev IF lladdr MAC
    // STATE"), or an empty text when it has none.
    std::string ClientNeighbour(const std::string& address) const;

private:
    CNetworkNamespace m_client;
    CNetworkNamespace m_gateway;
};

} // namespace testsupport
