#pragma once

#include <string>
#include <vector>

namespace gatewayd {

// A certificate authority and a server certificate that it signed, all in PEM.
struct Credentials {
    std::string caCertificatePem;
    std::string serverCertificatePem;
    std::string serverKeyPem;
};

// Makes a new certificate authority and a server certificate signed by it (P-256 keys,
// valid for ten years) that names each of serverNames: host names, and numeric IPv4 or IPv6
// addresses, which a client checks as addresses. The first is also the common name. Answers
// empty texts when the TLS library fails or no name is given.
Credentials IssueCredentials(const std::vector<std::string>& serverNames);

// The names of gatewayd's own certificate: localhost, 127.0.0.1 and ::1, so that clients on
// this machine connect by any of them, then host and the address bound to (unless it is a
// wildcard), each once.
std::vector<std::string> ServerNames(const std::string& host, const std::string& bindAddress);

} // namespace gatewayd
