#include "tests/support/HeadlessWeston.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/WaitUntil.h"

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

// Only a start that never comes hits this.
constexpr auto kStartBound = 30s;

} // namespace

CHeadlessWeston::CHeadlessWeston() : m_runtime(m_folder / "runtime") {
    // Wayland clients refuse a runtime folder that others may enter.
    std::filesystem::create_directory(m_runtime);
    std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
    m_pid = SpawnProgram("/usr/bin/env",
                         {"XDG_RUNTIME_DIR=" + m_runtime.string(), "weston",
                          "--backend=headless-backend.so", std::string("--socket=") + kDisplay,
                          "--no-config", "--idle-time=0"},
                         {{}, m_folder / "weston.out", m_folder / "weston.err"});
    WaitUntil(
        [this] {
            // A weston that could not start has ended: no need to wait for its socket.
            if (m_pid > 0 && !IsUp() && waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
            }
            return m_pid <= 0 || IsUp();
        },
        kStartBound, 20ms);
}

CHeadlessWeston::~CHeadlessWeston() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        WaitForProgram(m_pid);
    }
}

bool CHeadlessWeston::IsUp() const {
    return m_pid > 0 && std::filesystem::exists(m_runtime / kDisplay);
}

std::string CHeadlessWeston::Log() const {
    return ReadFile(m_folder / "weston.err") + ReadFile(m_folder / "weston.out");
}

bool CHeadlessWeston::Required() {
    const char* required = std::getenv("VORN_REQUIRE_WAYLAND"); // NOLINT(concurrency-mt-unsafe)
    return required != nullptr && std::string_view(required) == "1";
}

} // namespace testsupport
