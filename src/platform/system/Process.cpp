/*
 * Process-wide helpers: ignoring SIGPIPE, and finding the running program through the
 * /proc/self/exe link, from which its folder is derived.
 */
#include "platform/system/Process.h"

#include <csignal>
#include <system_error>

namespace platform {

void IgnoreBrokenPipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

std::filesystem::path ProgramDirectory() {
    return ProgramPath().parent_path();
}

std::filesystem::path ProgramPath() {
    std::error_code error;
    // On error the empty path is answered, and ProgramDirectory then answers its parent, also
    // empty.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

} // namespace platform
