#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes prompt to the controlling terminal and reads one line from it with echo off.
// Answers nothing when there is no terminal or reading fails. The text is UTF-8. The echo
// comes back however the read ends: a signal that ends or stops the process (Ctrl-C,
// SIGTERM, Ctrl-Z, ...) takes its usual action only after it, and after a stop the prompt
// is shown again. Call it before other threads start.
std::optional<std::string> ReadSecretFromTerminal(std::string_view prompt);

// Reads one line from standard input, without its line end. Answers nothing at end of
// input before any byte.
std::optional<std::string> ReadLineFromStdin();

} // namespace platform
