#pragma once

#include "tests/support/TempFolder.h"

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

// A Wayland compositor of the test's own: weston on its headless backend, with a runtime
// folder of its own that holds its socket. Stopped at destruction.
class CHeadlessWeston {
public:
    static constexpr const char* kDisplay = "wayland-vorn";

    // Starts weston and waits, bounded, for its socket; IsUp says whether it came.
    CHeadlessWeston();
    ~CHeadlessWeston();
    CHeadlessWeston(const CHeadlessWeston&) = delete;
    CHeadlessWeston& operator=(const CHeadlessWeston&) = delete;

    bool IsUp() const;
    // What a client needs as XDG_RUNTIME_DIR, with kDisplay as WAYLAND_DISPLAY.
    const std::filesystem::path& RuntimeDir() const { return m_runtime; }
    // What weston wrote, for a test that failed.
    std::string Log() const;

    // Whether a test that needs a compositor must fail rather than skip where none starts:
    // the variable VORN_REQUIRE_WAYLAND is 1 (CI).
    static bool Required();

private:
    CTempFolder m_folder;
    std::filesystem::path m_runtime;
    pid_t m_pid = -1;
};

} // namespace testsupport
