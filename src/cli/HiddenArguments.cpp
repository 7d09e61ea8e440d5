/*
 * Blanks a secret in the program's argument strings, writing in place over the characters that
 * follow one of three prefixes.
 */
#include "cli/HiddenArguments.h"

#include <algorithm>
#include <array>

namespace cli {

void HideSecretArguments(std::span<char*> arguments, std::string_view secret) {
    static constexpr std::array<std::string_view, 3> kPrefixes = {"", "--password=", "-p"};
    for (char* argument : arguments) {
        const std::string_view text(argument);
        for (const std::string_view prefix : kPrefixes) {
            // The size test together with both end tests demands an exact match. For example, with
            // secret "abc", "-pabc" (5 = 2 + 3) becomes "-pxxx".
            if (text.size() == prefix.size() + secret.size() && text.starts_with(prefix) &&
                text.ends_with(secret)) {
                std::fill(argument + prefix.size(), argument + text.size(), 'x');
                // One argument is overwritten once, by the first prefix that fits.
                break;
            }
        }
    }
}

} // namespace cli
