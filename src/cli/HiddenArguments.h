#pragma once

#include <span>
#include <string_view>

namespace cli {

// Overwrites with 'x', in the program's own copy of its arguments (what every user may read
// in /proc/PID/cmdline), each argument that carries secret: the secret itself, or the value
// of "--password=SECRET" or "-pSECRET". The program must have
// copied its arguments before: only what others see changes.
void HideSecretArguments(std::span<char*> arguments, std::string_view secret);

} // namespace cli
