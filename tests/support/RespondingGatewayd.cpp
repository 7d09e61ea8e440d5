/*
 * Writes accounts.ini into a temporary folder, starts gatewayd there with its responders, and at
 * teardown waits only when SIGTERM was delivered.
 */
#include "tests/support/RespondingGatewayd.h"

#include <csignal>

namespace testsupport {

CRespondingGatewayd::CRespondingGatewayd(std::string_view accounts) {
    m_folder.Write("accounts.ini", accounts);
    m_ports = m_process.StartWithResponders(m_folder.Path(), "gateway");
}

CRespondingGatewayd::~CRespondingGatewayd() {
    if (m_process.Signal(SIGTERM)) {
        m_process.WaitForExit();
    }
}

} // namespace testsupport
