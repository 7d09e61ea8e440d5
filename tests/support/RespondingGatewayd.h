#pragma once

#include "tests/support/GatewaydProcess.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// gatewayd with the accounts given, its TLS service and both heartbeat responders on free
// ports, in a folder of its own, for a whole test suite; stopped at destruction.
class CRespondingGatewayd {
public:
    explicit CRespondingGatewayd(std::string_view accounts);
    ~CRespondingGatewayd();
    CRespondingGatewayd(const CRespondingGatewayd&) = delete;
    CRespondingGatewayd& operator=(const CRespondingGatewayd&) = delete;

    // False when it did not come up; Stderr says why.
    bool Started() const { return m_ports.has_value(); }
    const ResponderPorts& Ports() const { return *m_ports; }
    // A folder the suite may use for its own files beside gatewayd's.
    const std::filesystem::path& Folder() const { return m_folder.Path(); }
    // gatewayd's state: its CA certificate "ca.cer" and its control socket.
    std::filesystem::path StateDir() const { return m_folder / "gateway"; }
    std::string Stderr() const { return m_process.Stderr(); }

private:
    CTempFolder m_folder;
    CGatewaydProcess m_process{m_folder.Path()};
    std::optional<ResponderPorts> m_ports;
};

} // namespace testsupport
